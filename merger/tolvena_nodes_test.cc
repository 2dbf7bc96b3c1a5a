// TOLVENA while nodes of the host work on its files: a helper process that
// holds UPLOAD.DIR or the listing open for writing stops the run before
// anything changes, one that only reads changes nothing, and a node that
// opens UPLOAD.DIR just as the run renames it loses no entry. The host
// directory is on the test machine's local disk, where the leases that tell
// of writers work: there these tests fail, not skip, when they do not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_holders.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "tolvena_host.h"

namespace {

using namespace tolvena_test;
using quorin_test::AppendingWriter;
using quorin_test::LeaseBreaking;
using quorin_test::OpenHolder;
using quorin_test::ShimHold;

using quorin_test::HostFiles;
using quorin_test::SameHost;

// Every file of the host directory itself, byte for byte.
HostFiles Snapshot(const Host& host) {
  quorin_test::SnapshotOptions options;
  options.recursive = false;
  options.filesOnly = true;
  return quorin_test::ReadHost(host.dir, options);
}

// The run's report on the last screen and on standard error.
void ExpectReport(const RunResult& run, const std::string& report) {
  EXPECT_NE(ScreenText(run.out).find(report), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(report), std::string::npos) << run.err;
}

// What a clean run leaves for the host's inputs.
void ExpectCleanRun(const Host& host, const RunResult& run, const Clean& clean) {
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(host.Path("DIR")), clean.refreshed);
  EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), clean.merged);
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.BAK")), CrLf(kUploads));
  EXPECT_FALSE(Exists(host.Path("UPLOAD.DIR")));
}

// --- a file held open by a helper process for the whole run ---

struct HeldCase {
  const char* name;
  const char* file;    // held by the helper
  int flags;           // its open
  const char* report;  // "" when the run completes
};

// The backups of an earlier run are there, so the renames' targets can be
// held too.
const HeldCase kHeld[] = {
    {"UPLOAD.BAK written", "UPLOAD.BAK", O_WRONLY | O_APPEND,
     "Error 16 renaming UPLOAD.DIR to UPLOAD.BAK: Device or resource busy"},
    {"listing backup written", "DIR.BAK", O_WRONLY | O_APPEND,
     "Error 16 renaming DIR to DIR.BAK: Device or resource busy"},
    {"UPLOAD.DIR written", "UPLOAD.DIR", O_WRONLY | O_APPEND,
     "Error 16 renaming UPLOAD.DIR to UPLOAD.BAK: Device or resource busy"},
    {"listing written", "DIR", O_WRONLY | O_APPEND,
     "Error 16 renaming DIR to DIR.BAK: Device or resource busy"},
    {"UPLOAD.DIR read", "UPLOAD.DIR", O_RDONLY, ""},
    {"listing read", "DIR", O_RDONLY, ""},
};

TEST(TolvenaNodes, AFileHeldForWritingStopsTheRunBeforeAnythingChanges) {
  Clean clean = CleanRun("Z", CrLf(kOldListing), CrLf(kUploads));
  for (const HeldCase& c : kHeld) {
    SCOPED_TRACE(c.name);
    Host host;
    host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
    WriteFile(host.Path("UPLOAD.BAK"), "old uploads\r\n");
    WriteFile(host.Path("DIR.BAK"), "old backup\r\n");
    HostFiles before = Snapshot(host);
    std::optional<OpenHolder> holder(std::in_place, host.Path(c.file), c.flags);
    ASSERT_TRUE(holder->opened) << holder->error;

    RunResult run = host.Run();
    EXPECT_FALSE(run.timedOut);
    if (std::string(c.report).empty()) {
      // A reader keeps its copy; the run is a clean one.
      ExpectCleanRun(host, run, clean);
      continue;
    }
    EXPECT_EQ(run.exitCode, EBUSY) << run.out << run.err;
    ExpectReport(run, c.report);
    EXPECT_TRUE(SameHost(Snapshot(host), before));

    // The node done, the run goes through.
    EXPECT_EQ(holder->Release(), 0);
    holder.reset();
    ExpectCleanRun(host, host.Run(), clean);
  }
}

// Where the check has no answer, the run goes on as it always did, writer
// or not: a lease the system refuses, a network file system.
TEST(TolvenaNodes, NoAnswerRunsAsWithoutTheCheck) {
  Clean clean = CleanRun("Z", CrLf(kOldListing), CrLf(kUploads));
  const std::map<std::string, std::string> kNoAnswer[] = {
      {{"QUORIN_FAULT_LEASE", std::to_string(EACCES)}}, {{"QUORIN_FAULT_FSTYPE", "6969"}},  // NFS
  };
  for (const auto& env : kNoAnswer) {
    SCOPED_TRACE(env.begin()->first);
    Host host;
    host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
    OpenHolder holder(host.Path("UPLOAD.DIR"), O_WRONLY | O_APPEND);
    ASSERT_TRUE(holder.opened) << holder.error;
    ExpectCleanRun(host, host.Run(env, quorin_test::FaultShimPath()), clean);
  }
}

// --- the sorted listing written by a node during the update pass ---

// A node that has the sorted listing open for writing when the update pass
// begins, or opens it while the pass writes DIRTEMP.TMP, keeps it from being
// replaced: the run stops with the rename's busy report, the listing sorted
// and archived but not refreshed, holding what the node wrote.
TEST(TolvenaNodes, ASortedListingWrittenByANodeIsNotReplaced) {
  const std::string kNodeLine = "NODE     TXT      10 06-06-96 KL Eve";
  for (bool duringPass : {false, true}) {
    SCOPED_TRACE(duringPass ? "opened during the pass" : "open when the pass begins");
    Host host;
    host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
    // The archiver writes its archive; with a node at the sorted listing, it
    // then waits until the test has let the node open it for writing.
    quorin_test::ScratchDir outside;
    const std::string sorted = outside / "sorted", go = outside / "go";
    std::string archiver = "echo \"PKZIP $*\" > \"$1.ZIP\"";
    if (!duringPass) {
      archiver += "\ntouch \"" + sorted + "\"\nwhile [ ! -e \"" + go + "\" ]; do sleep 0.01; done";
    }
    host.Script("GOLMIRA2.COM", "cp \"$1\" \"$2\"");
    host.Script("PKZIP.EXE", archiver);
    RunResult run;
    if (duringPass) {
      // The pass is held at its write of DIRTEMP.TMP while the node opens the
      // listing; its open waits for the lease, and it writes once the run
      // has given up.
      ShimHold hold;
      std::thread tolvena(
          [&] { run = host.Run(hold.Env("write", "DIRTEMP.TMP"), quorin_test::FaultShimPath()); });
      ASSERT_TRUE(hold.WaitHeld());
      AppendingWriter writer(host.Path("DIR"), {kNodeLine});
      EXPECT_TRUE(quorin_test::WaitUntil([&] { return LeaseBreaking(host.Path("DIR")); }));
      hold.Go();
      tolvena.join();
      EXPECT_EQ(writer.Wait(), 0);
    } else {
      std::thread tolvena([&] { run = host.Run(); });
      std::optional<quorin_test::OpenHolder> node;
      if (quorin_test::WaitUntil([&] { return Exists(sorted); }, 60000)) {
        node.emplace(host.Path("DIR"), O_WRONLY | O_APPEND);
        EXPECT_TRUE(node->opened) << node->error;
      }
      WriteFile(go, "");
      tolvena.join();
      ASSERT_TRUE(node.has_value()) << "the archiver never ran";
      EXPECT_EQ(node->Release(), 0);
    }
    EXPECT_EQ(run.exitCode, EBUSY) << run.out << run.err;
    ExpectReport(run, "Error 16 renaming DIRTEMP.TMP to DIR: Device or resource busy");
    std::string merged = CrLf(kOldListing) + CrLf(kUploads);
    EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), merged);
    EXPECT_EQ(ReadFile(host.Path("DIR")), duringPass ? merged + CrLf({kNodeLine}) : merged);
    EXPECT_TRUE(Exists(host.Path("DIR.ZIP")));
    EXPECT_FALSE(Exists(host.Path("DIRTEMP.TMP")));
  }
}

// --- the old listing written by a node while the sorter works ---

// The sorted listing would lose what a node writes into the listing after
// it was copied into the backup, so it does not take the listing's name:
// the run is taken back (the uploads get their name again) and stops with
// the rename's busy report; the next run merges them into the listing as
// the node left it.
TEST(TolvenaNodes, AListingWrittenDuringTheSortIsKeptAndMergedNextTime) {
  const std::vector<std::string> kNodeEntry = {"NODE     TXT      10 06-06-96 KL Eve"};
  Host host;
  host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
  // The sorter lets the node write the listing before it sorts.
  quorin_test::ScratchDir outside;
  const std::string sorting = outside / "sorting", go = outside / "go";
  host.Script("GOLMIRA2.COM", "touch \"" + sorting + "\"\nwhile [ ! -e \"" + go +
                                  "\" ]; do sleep 0.01; done\ncp \"$1\" \"$2\"");
  RunResult run;
  std::thread tolvena([&] { run = host.Run(); });
  bool sorterRan = quorin_test::WaitUntil([&] { return Exists(sorting); }, 60000);
  int written = sorterRan ? AppendingWriter(host.Path("DIR"), kNodeEntry).Wait() : -1;
  WriteFile(go, "");
  tolvena.join();
  ASSERT_TRUE(sorterRan) << "the sorter never ran";
  EXPECT_EQ(written, 0);

  EXPECT_EQ(run.exitCode, EBUSY) << run.out << run.err;
  ExpectReport(run, "Error 16 renaming DIRSORT.TMP to DIR: Device or resource busy");
  std::vector<std::string> nodeListing = kOldListing;
  nodeListing.insert(nodeListing.end(), kNodeEntry.begin(), kNodeEntry.end());
  EXPECT_EQ(ReadFile(host.Path("DIR")), CrLf(nodeListing));
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.DIR")), CrLf(kUploads));
  for (const char* name : {"UPLOAD.BAK", "DIRSORT.TMP", "DIR.ZIP", "TOLVENA.JNL"}) {
    EXPECT_FALSE(Exists(host.Path(name))) << name;
  }

  // The next run, with the stand-in sorter, is a clean one on what the node
  // left.
  std::filesystem::remove(host.bin + "/GOLMIRA2.COM");
  Clean clean = CleanRun("Z", CrLf(nodeListing), CrLf(kUploads));
  ExpectCleanRun(host, host.Run(), clean);
}

// --- a node that opens UPLOAD.DIR just as the run renames it ---

const std::vector<std::string> kLateEntry = {"LATE     ZIP     500 05-05-95 IJ Di",
                                             kNine + "Written as the run took the uploads"};

// TOLVENA run in a thread of its own with the shim holding the rename of
// UPLOAD.DIR, so the test can act at that moment.
struct HeldRename {
  ShimHold hold;
  RunResult run;
  std::thread thread;
  explicit HeldRename(const Host& host, const std::string& name = "UPLOAD.DIR") {
    thread = std::thread([this, &host, name] {
      run = host.Run(hold.Env("rename", name), quorin_test::FaultShimPath());
    });
  }
  RunResult Finish() {
    hold.Go();
    thread.join();
    return run;
  }
  ~HeldRename() {
    if (thread.joinable()) Finish();
  }
};

// The node looked UPLOAD.DIR up before the rename and waits in its open
// (the lease breaking); it goes on once the run has renamed the file and
// given the lease up, and the run merges its entry after it.
TEST(TolvenaNodes, AnEntryWrittenAtTheRenameIsMerged) {
  Host host;
  host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
  HeldRename rename(host);
  ASSERT_TRUE(rename.hold.WaitHeld());
  AppendingWriter writer(host.Path("UPLOAD.DIR"), kLateEntry);
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return LeaseBreaking(host.Path("UPLOAD.DIR")); }));
  RunResult run = rename.Finish();
  EXPECT_EQ(writer.Wait(), 0);

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::vector<std::string> uploads = kUploads;
  uploads.insert(uploads.end(), kLateEntry.begin(), kLateEntry.end());
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.BAK")), CrLf(uploads));
  EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), CrLf(kOldListing) + CrLf(uploads));
  EXPECT_TRUE(HoldsEntry(Lines(ReadFile(host.Path("DIR"))), kLateEntry));
  EXPECT_FALSE(Exists(host.Path("UPLOAD.DIR")));
  CheckNothingLost(host, CrLf(kOldListing), CrLf(uploads), false, false, "late entry");
}

// A node that keeps UPLOAD.DIR open past the wait stops the run: both files
// get their names back, and what the node writes stays in UPLOAD.DIR for the
// next run.
TEST(TolvenaNodes, AWriterThatStaysStopsTheRunWithTheNamesGivenBack) {
  Host host;
  host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
  HostFiles before = Snapshot(host);
  HeldRename rename(host);
  ASSERT_TRUE(rename.hold.WaitHeld());
  // Its open waits for the lease, so the holder is made in a thread too.
  std::unique_ptr<OpenHolder> holder;
  std::thread opener(
      [&] { holder = std::make_unique<OpenHolder>(host.Path("UPLOAD.DIR"), O_WRONLY | O_APPEND); });
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return LeaseBreaking(host.Path("UPLOAD.DIR")); }));
  RunResult run = rename.Finish();
  opener.join();
  ASSERT_TRUE(holder->opened) << holder->error;

  EXPECT_EQ(run.exitCode, EBUSY) << run.out << run.err;
  ExpectReport(run, "Error 16 renaming UPLOAD.DIR to UPLOAD.BAK: Device or resource busy");
  EXPECT_TRUE(SameHost(Snapshot(host), before));
  EXPECT_EQ(holder->Release(), 0);
}

// The listing cannot take the backup's name, and a node has begun a new
// UPLOAD.DIR since the uploads were renamed: the name is not given back over
// it, and both upload listings keep their entries.
TEST(TolvenaNodes, ANameGivenBackNeverReplacesANewUploadListing) {
  Host host;
  host.Populate("Z", CrLf(kOldListing), CrLf(kUploads));
  std::filesystem::create_directory(host.Path("DIR.BAK"));
  // The new backup, complete, is to take the backup's name.
  HeldRename rename(host, "DIR.BAK");
  ASSERT_TRUE(rename.hold.WaitHeld());
  WriteFile(host.Path("UPLOAD.DIR"), CrLf(kLateEntry));
  RunResult run = rename.Finish();

  EXPECT_EQ(run.exitCode, EISDIR) << run.out << run.err;
  ExpectReport(run, "Error 21 renaming DIR to DIR.BAK: Is a directory");
  // The entries taken go into the new upload listing, after the node's.
  std::vector<std::string> uploads = kLateEntry;
  uploads.insert(uploads.end(), kUploads.begin(), kUploads.end());
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.DIR")), CrLf(uploads));
  EXPECT_FALSE(std::filesystem::exists(host.Path("UPLOAD.BAK")));
  EXPECT_EQ(ReadFile(host.Path("DIR")), CrLf(kOldListing));

  // The next run, which deletes UPLOAD.BAK first, merges every one of them.
  std::filesystem::remove(host.Path("DIR.BAK"));
  RunResult next = host.Run();
  ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_EQ(ReadFile(host.Path("UPLOAD.BAK")), CrLf(uploads));
}

}  // namespace
