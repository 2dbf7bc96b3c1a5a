// The take-in of an old log that an interrupted run left under the rebuild's
// name: what of its late lines the log already ends with, and what the log,
// the old file and the backup hold afterwards.
#include "left_over_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host_fixture.h"

namespace {

using quorin::LateLinesTakenIn;
using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

const std::string kLate = "LATE ONE\r\nLATE TWO\rLATE THREE\r\n";

TEST(LateLinesTakenIn, LongestStartEndingAtALineEnd) {
  const struct {
    const char* name;
    std::string tail;
    size_t expected;
  } cases[] = {
      {"none taken in", "KEPT\r\n", 0},
      {"the first line", "KEPT\r\nLATE ONE\r\n", 10},
      {"a line ended by a CR alone", "KEPT\r\nLATE ONE\r\nLATE TWO\r", 19},
      {"all", "KEPT\r\n" + kLate, kLate.size()},
      {"a log no longer than the lines", "LATE ONE\r\nLATE TWO\rLATE THREE\r\n", kLate.size()},
      {"a cut line is not taken in", "KEPT\r\nLATE ONE\r\nLATE T", 0},
      {"the CR of a CR LF without its LF", "KEPT\r\nLATE ONE\r", 9},
      {"an empty log", "", 0},
      {"a start that stands elsewhere in the log", "LATE ONE\r\nKEPT\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LateLinesTakenIn(c.tail, kLate), c.expected);
  }
  // Late lines without an end at the end count as taken in when the log
  // ends with all of them.
  EXPECT_EQ(LateLinesTakenIn("KEPT\r\nLATE", "LATE"), 4u);
}

struct Host {
  ScratchDir dir;
  quorin::PruneJob job;
  Host(const std::string& log, const std::string& backup, const std::string& old) {
    job.log = dir / "CALLERS";
    job.backup = dir / "CALLERS.BAK";
    job.file = job.log;
    job.rebuild = dir / "CALLERS.$$$";
    WriteFile(job.file, log);
    if (!backup.empty()) WriteFile(job.backup, backup);
    WriteFile(job.rebuild, old);
  }
};

TEST(TakeInLeftOverLog, LateLinesNotYetInTheLogAreAddedAndTheOldLogGoes) {
  const std::string backup = "CALL ONE\r\n\xE4 REMARK\r\nCALL TWO\r\n";
  const std::string pruned = "CALL ONE\r\nCALL TWO\r\n";
  const struct {
    const char* name;
    std::string log, expected;
  } cases[] = {
      {"none taken in yet", pruned, pruned + kLate},
      {"a part taken in", pruned + "LATE ONE\r\n", pruned + kLate},
      {"all taken in", pruned + kLate, pruned + kLate},
      // The log does not end with a start of them: all of them again.
      {"a node's line after the part", pruned + "LATE ONE\r\nNODE\r\n",
       pruned + "LATE ONE\r\nNODE\r\n" + kLate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.log, backup, backup + kLate);
    quorin::TakeInLeftOverLog(host.job);
    EXPECT_EQ(ReadFile(host.job.file), c.expected);
    EXPECT_FALSE(Exists(host.job.rebuild));
    EXPECT_EQ(ReadFile(host.job.backup), backup);
  }
}

TEST(TakeInLeftOverLog, WhatIsNoOldLogIsLeftAlone) {
  const std::string backup = "CALL ONE\r\n\xE4 REMARK\r\nCALL TWO\r\n";
  const struct {
    const char* name;
    std::string backup, old;
  } cases[] = {
      {"a cut rebuild", backup, "CALL ONE\r\n"},
      {"a rebuild as long as the backup", backup, "CALL ONE\r\nCALL TWO\r\nLATE ONE\r\n"},
      {"the backup's bytes and no more", backup, backup},
      {"another start, then more", backup, "CALL ONE\r\n\xE4 REMARX\r\nCALL TWO\r\n" + kLate},
      {"no backup", "", backup + kLate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host("CALL ONE\r\n", c.backup, c.old);
    quorin::TakeInLeftOverLog(host.job);
    EXPECT_EQ(ReadFile(host.job.file), "CALL ONE\r\n");
    EXPECT_EQ(ReadFile(host.job.rebuild), c.old);
  }
  // Nothing under the rebuild's name: nothing to do.
  Host host("CALL ONE\r\n", backup, "");
  ASSERT_EQ(unlink(host.job.rebuild.c_str()), 0);
  quorin::TakeInLeftOverLog(host.job);
  EXPECT_EQ(ReadFile(host.job.file), "CALL ONE\r\n");
  // A directory there is no old log either.
  ASSERT_EQ(mkdir(host.job.rebuild.c_str(), 0755), 0);
  quorin::TakeInLeftOverLog(host.job);
  EXPECT_EQ(ReadFile(host.job.file), "CALL ONE\r\n");
  EXPECT_TRUE(Exists(host.job.rebuild));
  rmdir(host.job.rebuild.c_str());
}

// Late lines of more than a few megabytes are not looked for at the log's
// end: they are added whole, even where the log already ends with them.
TEST(TakeInLeftOverLog, ManyLateLinesAreAddedWhole) {
  const std::string backup = "CALL ONE\r\n";
  std::string late;
  while (late.size() <= (4u << 20)) late += "A LATE LINE OF A BUSY NIGHT\r\n";
  Host host(backup + late, backup, backup + late);
  quorin::TakeInLeftOverLog(host.job);
  EXPECT_EQ(ReadFile(host.job.file), backup + late + late);
  EXPECT_FALSE(Exists(host.job.rebuild));
}

}  // namespace
