/*
 * Checks that a journal survives the way to text and back, that damaged texts are refused, and
 * that the file on disk is replaced and removed as a whole. The text tests work in memory on one
 * sample journal, while the file tests each use a scratch directory of their own. The test of the
 * run's end depends on the name BeginJournal keeps for the whole process, so it starts from none
 * named and leaves none. The last test follows a file's stamp through text, renaming, replacement
 * and appending.
 */
#include "run_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using quorin::Journal;
using quorin::JournalRead;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

Journal Sample() {
  Journal journal;
  journal.step = "merged";
  quorin::SetJournalValue(journal, "listing", "DIR");
  // A merge date starts with a blank; a name may hold blanks too.
  quorin::SetJournalValue(journal, "date", " 1-05-93");
  // The blank inside the value must survive as well, since only the first blank of a line divides
  // it.
  quorin::SetJournalValue(journal, "path", "LOGS/MY LOG");
  quorin::SetJournalValue(journal, "empty", "");
  return journal;
}

TEST(RunJournal, TextReadsBackAsWritten) {
  Journal read;
  ASSERT_TRUE(quorin::ParseJournal(quorin::JournalText(Sample()), read));
  EXPECT_EQ(read.step, "merged");
  EXPECT_EQ(quorin::JournalValue(read, "date"), " 1-05-93");
  EXPECT_EQ(quorin::JournalValue(read, "path"), "LOGS/MY LOG");
  EXPECT_EQ(quorin::JournalValue(read, "empty"), "");
  EXPECT_EQ(quorin::JournalValue(read, "absent"), "");
  // The step has its own member and is not counted among the fields.
  EXPECT_EQ(read.fields.size(), 4u);
}

TEST(RunJournal, OnlyAWholeJournalReads) {
  const std::string whole = quorin::JournalText(Sample());
  // Each row breaks a rule of ParseJournal. The last line, "end" with its CR LF, is five bytes:
  // five fewer remove it whole, and one fewer leaves "end" and a CR, which is no finished line.
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"cut before its last line", whole.substr(0, whole.size() - 5)},
      {"cut within its last line end", whole.substr(0, whole.size() - 1)},
      {"bytes after its last line", whole + "x\r\n"},
      {"another first line", "JOURNAL\r\n" + whole.substr(whole.find('\n') + 1)},
      {"no step", "QUORIN JOURNAL 1\r\nlisting DIR\r\nend\r\n"},
      {"a line without a value", "QUORIN JOURNAL 1\r\nstep merged\r\nlisting\r\nend\r\n"},
      {"LF line ends", "QUORIN JOURNAL 1\nstep merged\nend\n"},
  };
  for (const Row& row : rows) {
    Journal read;
    EXPECT_FALSE(quorin::ParseJournal(row.text, read)) << row.name;
  }
}

TEST(RunJournal, NumbersAreWholeNumbersOnly) {
  Journal journal;
  const struct {
    const char* value;
    bool number;
    uint64_t expected;
  } rows[] = {{"0", true, 0},   {"4600", true, 4600}, {"", false, 0},
              {"-1", false, 0}, {"12x", false, 0},    {"99999999999999999999", false, 0}};
  for (const auto& row : rows) {
    quorin::SetJournalValue(journal, "n", row.value);
    // 7 is no row's expected number, so a call that returned true without setting the value would
    // show.
    uint64_t value = 7;
    EXPECT_EQ(quorin::JournalNumber(journal, "n", value), row.number) << row.value;
    if (row.number) {
      EXPECT_EQ(value, row.expected) << row.value;
    }
  }
}

// Written beside and renamed into place: a journal is the old one or the
// new one, never a part, and nothing is left beside it.
TEST(RunJournal, WriteReplacesAndRemoveEndsIt) {
  ScratchDir dir;
  const std::string path = dir / "PROG.JNL";
  Journal journal;
  // A missing file is None and not Unreadable: no run was interrupted.
  EXPECT_EQ(quorin::ReadJournal(path, journal), JournalRead::None);

  quorin::WriteJournal(path, Sample());
  Journal next = Sample();
  next.step = "sorted";
  quorin::WriteJournal(path, next);
  ASSERT_EQ(quorin::ReadJournal(path, journal), JournalRead::Read);
  EXPECT_EQ(journal.step, "sorted");
  // The name the new text was written under must be gone after the rename.
  EXPECT_FALSE(quorin_test::Exists(path + ".$$$"));

  // The first line takes 18 bytes with its CR LF, so 20 bytes keep it whole and end in "st", the
  // start of the step's line.
  WriteFile(path, ReadFile(path).substr(0, 20));
  EXPECT_EQ(quorin::ReadJournal(path, journal), JournalRead::Unreadable);

  quorin::RemoveJournal(path);
  EXPECT_FALSE(quorin_test::Exists(path));
  quorin::RemoveJournal(path);  // gone already: nothing to do
}

TEST(RunJournal, TheRunsEndRemovesTheJournalItBegan) {
  ScratchDir dir;
  const std::string path = dir / "PROG.JNL";
  quorin::EndRunJournal();  // none begun: nothing happens
  quorin::WriteJournal(path, Sample());
  quorin::BeginJournal(path);
  quorin::EndRunJournal();
  EXPECT_FALSE(quorin_test::Exists(path));
  // Written again without a BeginJournal: the first removal cleared the name, so this file has to
  // stay.
  quorin::WriteJournal(path, Sample());
  quorin::EndRunJournal();  // ended once already
  EXPECT_TRUE(quorin_test::Exists(path));
}

TEST(RunJournal, StampsTellOneFileAndItsChanges) {
  ScratchDir dir;
  const std::string a = dir / "A", b = dir / "B";
  WriteFile(a, "listing\r\n");
  const quorin::FileStamp taken = quorin::StampOf(a);
  ASSERT_TRUE(taken.exists);
  EXPECT_FALSE(quorin::StampOf(dir / "MISSING").exists);

  // Through its text, as the journal keeps it.
  const quorin::FileStamp read = quorin::ParseStamp(quorin::StampText(taken));
  EXPECT_TRUE(quorin::UnchangedStamp(taken, read));
  EXPECT_EQ(quorin::StampText(quorin::FileStamp()), "-");
  // No file, no text, too few numbers, one too many, and words in place of numbers.
  for (const char* text : {"-", "", "1 2 3", "1 2 3 4 5 6", "a b c d e"}) {
    EXPECT_FALSE(quorin::ParseStamp(text).exists) << text;
  }

  // Renamed, it is the same file; written, it is changed.
  std::filesystem::rename(a, b);
  // A rename keeps the inode, the size and the modification time, so even the strict comparison
  // holds under the new name.
  EXPECT_TRUE(quorin::UnchangedStamp(taken, quorin::StampOf(b)));
  // Both files exist at once before the rename, so they have different inodes, and the name b then
  // leads to another file than the one stamped.
  WriteFile(b + ".new", "listing\r\nNODE\r\n");
  std::filesystem::rename(b + ".new", b);
  EXPECT_FALSE(quorin::SameFileStamp(taken, quorin::StampOf(b)));
  WriteFile(a, "x");
  quorin::FileStamp other = quorin::StampOf(a);
  {
    // Appending keeps the inode but takes the size from 1 to 2, so the change shows even if the
    // clock is too coarse to give a new modification time.
    FILE* f = fopen(a.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("y", f);
    fclose(f);
  }
  EXPECT_TRUE(quorin::SameFileStamp(other, quorin::StampOf(a)));
  EXPECT_FALSE(quorin::UnchangedStamp(other, quorin::StampOf(a)));
  EXPECT_FALSE(quorin::SameFileStamp(quorin::FileStamp(), quorin::FileStamp()));
}

}  // namespace
