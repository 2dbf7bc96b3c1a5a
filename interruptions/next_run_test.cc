// The run after one that was killed: TOLVENA killed at each of its steps is
// taken back or finished by the next run, which says so on the screen and
// on standard error and leaves the files of an uninterrupted run; a journal
// that no longer fits the files, or that cannot be read, stops the next run
// with nothing changed. KELDROVA killed in its appends has its lines taken
// back. MOSSGARD killed after it pruned a log keeps that log's backup, the
// log as it was before.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "sample_host.h"

namespace {

using namespace interruptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;

const std::string kTakenBack = "TOLVENA's last run was interrupted in its merge: it is taken back.";
const std::string kFinished =
    "TOLVENA's last run was interrupted after its merge: it is finished now.";

Files CleanRun(const Program& program) {
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  RunResult run = RunOn(program, host);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  return Snapshot(host);
}

// Said on the screen (the plain-mode snapshot) and on standard error.
void ExpectTold(const RunResult& run, const std::string& program, const std::string& line) {
  bool shown = false;
  for (const std::string& row : quorin_test::LastScreen(run.out)) {
    shown = shown || row.find(line) != std::string::npos;
  }
  EXPECT_TRUE(shown) << run.out;
  EXPECT_NE(run.err.find(program + ": " + line), std::string::npos) << run.err;
}

TEST(NextRun, TolvenaTakesBackOrFinishesTheStepReached) {
  const Files clean = CleanRun(Tolvena());
  struct Row {
    const char* step;
    const char* hold;  // where the run is killed
    const std::string& told;
  } rows[] = {
      {"the uploads taken", "rename:UPLOAD.BAK:1", kTakenBack},
      {"the new backup complete", "rename:DIR.BAK:1", kTakenBack},
      // The journal's records: 1 begun, 2 merged, 3 sorted, 4 refreshed.
      {"the merge about to be recorded", "rename:TOLVENA.JNL:2", kTakenBack},
      {"the merge recorded", "rename:TOLVENA.JNL:3", kFinished},
      {"the sorted listing about to take the name", "rename:DIR:1", kFinished},
      {"in the archiver", "rename:DIR.ZIP:1", kFinished},
      {"the refreshed listing about to take the name", "rename:DIR:2", kFinished},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    ScratchDir scratch;
    const std::string host = scratch / "host";
    MakeHost(host);
    ASSERT_TRUE(SignalWhileHeld(Tolvena(), host, row.hold, SIGKILL, true));
    ASSERT_TRUE(quorin_test::Exists(host + "/TOLVENA.JNL"));
    RunResult next = RunOn(Tolvena(), host);
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    ExpectTold(next, "tolvena", row.told);
    // zip is killed with its group in the archiver's row; its own
    // temporary archive is zip's, not the run's.
    Files left = Snapshot(host);
    std::erase_if(left, [](const auto& file) { return file.first.rfind("zi", 0) == 0; });
    EXPECT_EQ(Differences(left, clean), std::vector<std::string>{});
  }
}

// The sorted listing was about to take the listing's name when the run was
// killed; then the listing was replaced by hand. The next run cannot tell
// which is right and leaves every file as it is.
TEST(NextRun, TolvenaStopsWhenTheListingHasChangedSince) {
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  ASSERT_TRUE(SignalWhileHeld(Tolvena(), host, "rename:DIR:1", SIGKILL, true));
  quorin_test::WriteFile(host + "/DIR.NEW", quorin_test::ReadFile(host + "/DIR"));
  std::filesystem::rename(host + "/DIR.NEW", host + "/DIR");
  const Files before = Snapshot(host);
  RunResult next = RunOn(Tolvena(), host);
  EXPECT_EQ(next.exitCode, 1) << next.out << next.err;
  EXPECT_NE(next.err.find("TOLVENA's last run was interrupted, and DIR has changed since!"),
            std::string::npos)
      << next.err;
  EXPECT_NE(next.err.find("then delete TOLVENA.JNL."), std::string::npos) << next.err;
  // The empty lock file a killed run leaves goes with the next run's end.
  Files expected = before;
  expected.erase("TOLVENA.LCK");
  EXPECT_EQ(Differences(Snapshot(host), expected), std::vector<std::string>{});
}

TEST(NextRun, AJournalThatCannotBeReadStopsTheRun) {
  struct Row {
    const Program& program;
    const char* journal;
    const char* text;
  } rows[] = {
      {Tolvena(), "TOLVENA.JNL", "QUORIN JOURNAL 1\r\nstep merged\r\nentri"},
      {Tolvena(), "TOLVENA.JNL", "QUORIN JOURNAL 1\r\nstep archived\r\nend\r\n"},
      {Keldrova(), "KELDROVA.JNL", "QUORIN JOURNAL 1\r\nstep appending\r\nfiles x\r\nend\r\n"},
      {Mossgard(), "MOSSGARD.JNL", "QUORIN JOURNAL 1\r\nstep pruning\r\nlogs 2\r\nlog0 CALL"},
      {Mossgard(), "MOSSGARD.JNL",
       "QUORIN JOURNAL 1\r\nstep pruning\r\nlogs 2\r\nlog0 CALLERS\r\nstate gone\r\nend\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program.name + ": " + row.text);
    ScratchDir scratch;
    const std::string host = scratch / "host";
    MakeHost(host);
    quorin_test::WriteFile(host + "/" + row.journal, row.text);
    const Files before = Snapshot(host);
    RunResult next = RunOn(row.program, host);
    EXPECT_EQ(next.exitCode, 1) << next.out << next.err;
    EXPECT_NE(next.err.find("I can't read " + std::string(row.journal) +
                            ", the journal of an interrupted run!"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(Differences(Snapshot(host), before), std::vector<std::string>{});
  }
}

TEST(NextRun, MossgardKeepsTheBackupOfALogItHadPruned) {
  const Files clean = CleanRun(Mossgard());
  struct Row {
    const char* step;
    const char* hold;  // where the run is stopped
    int signal;
    bool pruned;  // CALLERS already replaced then
  } rows[] = {
      {"MOSSGARD killed after backing up CALLERS, before replacing it", "rename:CALLERS:1", SIGKILL,
       false},
      {"MOSSGARD killed after replacing CALLERS, before CALLERS.1", "copy:CALLERS.B1.$$$:1",
       SIGKILL, true},
      {"MOSSGARD killed while replacing CALLERS.1", "rename:CALLERS.1:1", SIGKILL, true},
      // The last rebuild is one step: it is finished, and the stop comes at
      // the run's end, which must not remove the journal first.
      {"MOSSGARD stopped by SIGHUP in its last rebuild", "write:CALLERS.1.$$$:1", SIGHUP, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    ScratchDir scratch;
    const std::string host = scratch / "host";
    MakeHost(host);
    const std::string before = quorin_test::ReadFile(host + "/CALLERS");
    ASSERT_TRUE(SignalWhileHeld(Mossgard(), host, row.hold, row.signal, true));
    ASSERT_TRUE(quorin_test::Exists(host + "/MOSSGARD.JNL"));
    ASSERT_EQ(quorin_test::ReadFile(host + "/CALLERS") == clean.at("CALLERS"), row.pruned);
    // A dry run foretells the kept backup and changes nothing.
    const Files interrupted = Snapshot(host);
    Program dry = Mossgard();
    dry.args.insert(dry.args.begin(), "--dry-run");
    RunResult foretold = RunOn(dry, host);
    EXPECT_EQ(foretold.exitCode, 0) << foretold.err;
    EXPECT_NE(foretold.out.find(
                  row.pruned ? "would keep BACKUP\\CALLERS.BAK, the backup of an interrupted run"
                             : "would back up CALLERS to BACKUP\\CALLERS.BAK"),
              std::string::npos)
        << foretold.out;
    EXPECT_EQ(Differences(Snapshot(host), interrupted), std::vector<std::string>{});
    RunResult next = RunOn(Mossgard(), host);
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    ExpectTold(next, "mossgard",
               row.pruned ? "MOSSGARD's last run was interrupted: CALLERS keeps its backup."
                          : "MOSSGARD's last run was interrupted: it is run again.");
    // The backup is the log before any pruning, every log pruned once.
    EXPECT_EQ(quorin_test::ReadFile(host + "/BACKUP/CALLERS.BAK"), before);
    EXPECT_EQ(Differences(Snapshot(host), clean), std::vector<std::string>{});
  }
}

TEST(NextRun, KeldrovaTakesBackTheLinesOfARunKilledInItsAppends) {
  const Files clean = CleanRun(Keldrova());
  ScratchDir scratch;
  const std::string host = scratch / "host";
  MakeHost(host);
  // KV_UNK.LST has the run's lines; STATGRAF.DAT is about to get its own.
  ASSERT_TRUE(SignalWhileHeld(Keldrova(), host, "write:STATGRAF.DAT.$$$:1", SIGKILL, false));
  ASSERT_NE(quorin_test::ReadFile(host + "/KV_UNK.LST"), "");
  RunResult next = RunOn(Keldrova(), host);
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_NE(next.err.find("keldrova: KELDROVA's last run was interrupted: its lines in KV_UNK.LST "
                          "are taken back."),
            std::string::npos)
      << next.err;
  EXPECT_EQ(Differences(Snapshot(host), clean), std::vector<std::string>{});
}

}  // namespace
