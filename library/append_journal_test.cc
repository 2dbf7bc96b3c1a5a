#include "append_journal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "run_journal.h"
#include "textfile.h"

namespace {

using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// Files as they are before a run, and what is left of them once the next
// run has taken back the lines the interrupted one appended.
TEST(AppendJournal, TakesAnInterruptedRunsLinesBack) {
  const std::string kLong(700, 'x');
  struct Row {
    const char* name;
    std::string before;
  } rows[] = {
      {"lines", "one\r\ntwo\r\n"},
      {"empty", ""},
      // The append cuts at a code 26 near the end and ends a last line
      // without its end: the bytes before both come back.
      {"an end-of-file mark near the end", "one\r\n\x1A garbage"},
      {"a last line without its end", "one\r\ntwo"},
      {"longer than the bytes kept", kLong + "\r\n" + kLong + "\x1A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string file = dir / "KV_UNK.LST", journal = dir / "PROG.JNL";
    WriteFile(file, row.before);
    quorin::JournalAppends(journal, {file});
    ASSERT_TRUE(Exists(journal));
    quorin::AppendTextLine(file, "the interrupted run's line");
    quorin::AppendTextLine(file, "and another");
    ASSERT_NE(ReadFile(file), row.before);

    EXPECT_EQ(quorin::UndoInterruptedAppends(journal), std::vector<std::string>{file});
    EXPECT_EQ(ReadFile(file), row.before);
    EXPECT_FALSE(Exists(journal));
  }
}

TEST(AppendJournal, AFileTheRunMadeGoesAndAnUntouchedOneStays) {
  ScratchDir dir;
  const std::string made = dir / "KV_UNK.LST", untouched = dir / "STATGRAF.DAT";
  const std::string journal = dir / "PROG.JNL";
  WriteFile(untouched, "12-20-26 100\r\n");
  quorin::JournalAppends(journal, {made, untouched});
  quorin::AppendTextLine(made, "an unknown line");
  EXPECT_EQ(quorin::UndoInterruptedAppends(journal), std::vector<std::string>{made});
  EXPECT_FALSE(Exists(made));
  EXPECT_EQ(ReadFile(untouched), "12-20-26 100\r\n");

  // No journal: nothing to take back.
  EXPECT_TRUE(quorin::UndoInterruptedAppends(journal).empty());
}

// A complete run's end removes the journal, so its lines stay.
TEST(AppendJournal, ACompleteRunKeepsItsLines) {
  ScratchDir dir;
  const std::string file = dir / "STATGRAF.DAT", journal = dir / "PROG.JNL";
  WriteFile(file, "old\r\n");
  quorin::JournalAppends(journal, {file});
  quorin::AppendTextLine(file, "new");
  quorin::EndRunJournal();
  EXPECT_FALSE(Exists(journal));
  EXPECT_TRUE(quorin::UndoInterruptedAppends(journal).empty());
  EXPECT_EQ(ReadFile(file), "old\r\nnew\r\n");
}

// Where the journal cannot be written the run goes on as without it.
TEST(AppendJournal, NoJournalWhereItCannotBeWritten) {
  ScratchDir dir;
  const std::string file = dir / "STATGRAF.DAT";
  WriteFile(file, "old\r\n");
  quorin::JournalAppends(dir / "MISSING/PROG.JNL", {file});
  EXPECT_FALSE(Exists(dir / "MISSING"));
  quorin::EndRunJournal();  // names no journal
  EXPECT_EQ(ReadFile(file), "old\r\n");
}

}  // namespace
