// MOSSGARD under the machine's faults: a disk that fills up, a read-only
// disk, a directory where a file belongs, a file that vanishes between its
// check and its open, a node that holds a log or backup open for writing or
// writes into a log during the run. Whatever the fault, every log is left as
// it was or wholly pruned, a backup that was completed holds the whole log,
// no line a node writes is lost, no unfinished "<log>.$$$" stays behind, and
// a second run once the fault is gone leaves the host exactly as a run
// without the fault does.

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_holders.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "mossgard_host.h"

namespace {

namespace fs = std::filesystem;
using mossgard_test::Logon;
using mossgard_test::Settings;
using quorin_test::CrLf;
using quorin_test::FreeBytes;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::TmpfsMount;

constexpr size_t kPage = 4096;
constexpr size_t kDiskBytes = 1 << 20;

// Relative path: bytes of a file, or kDirectory.
using Files = quorin_test::HostFiles;
const std::string& kDirectory = quorin_test::kDirectoryEntry;

// The newest call, with a remark, and a call older than a window of 30 days.
const std::string kLog =
    CrLf({Logon("06-30-92", "12:00:00"), "  \xDE FILE.ZIP with Zmodem",
          "  \x9D a remark of the sysop", "  \xE4 Logoff @ 12:10:00", Logon("05-01-92", "09:00:00"),
          "  \x9D another remark", "  \xE4 Logoff @ 09:05:00"});
const std::string kNodeLog =
    CrLf({Logon("06-29-92", "08:00:00"), "  \x9D a remark of node 1", "  \xE4 Logoff @ 08:30:00"});

// A log whose rebuild runs over several text buffers (65535 bytes).
std::string BigLog(bool withRemarks) {
  std::string log;
  for (int call = 0; call < 1500; ++call) {
    log += CrLf({Logon("06-30-92", "12:00:00"), "  \xDE FILE.ZIP with Zmodem"});
    if (withRemarks) log += CrLf({"  \x9D a remark"});
    log += CrLf({"  \xE4 Logoff @ 12:10:00"});
  }
  return log;
}

const std::vector<std::string> kArgs = {"30"};

RunResult Mossgard(const std::string& host, RunOptions options = {}) {
  options.directory = host;
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/mossgard"), kArgs, options);
}

void Populate(const std::string& root, const Files& files) {
  quorin_test::FillHost(root, files);
}

// Every entry, a link read as what it points to.
Files Contents(const std::string& root) {
  quorin_test::SnapshotOptions throughLinks;
  throughLinks.followLinks = true;
  return quorin_test::ReadHost(root, throughLinks);
}

// What the fault leaves of the log's backup.
enum class Backup {
  Absent,     // deleted before the fault; a copy that failed part way is removed
  WholeLog,   // the copy was complete
  Unchanged,  // the old backup could not be touched
};

struct Expected {
  std::string backup;  // relative path of the backup of the log the fault hits
  Backup backupState;
  std::string gone;  // a file the fault took away, or ""
};

// Everything is as before the run except what the fault itself did.
void ExpectLeftBehind(const Files& before, const Files& after, const std::string& logBytes,
                      const Expected& expected) {
  Files wanted = before;
  if (!expected.gone.empty()) wanted.erase(expected.gone);
  switch (expected.backupState) {
    case Backup::Absent:
      wanted.erase(expected.backup);
      break;
    case Backup::WholeLog:
      wanted[expected.backup] = logBytes;
      break;
    case Backup::Unchanged:
      break;
  }
  EXPECT_TRUE(quorin_test::SameHost(after, wanted));
}

// The run stopped on the fault, in time, with a message naming the file.
void ExpectStopped(const RunResult& r, int exitCode, const std::string& message) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, exitCode) << r.err;
  auto screen = quorin_test::LastScreen(r.out);
  bool shown = std::find(screen.begin(), screen.end(), message) != screen.end();
  EXPECT_TRUE(shown) << "not on the screen: " << message << "\n" << r.out;
}

// The host after a run without any fault: the reference for the second run.
Files CleanRun(const Files& fixture) {
  ScratchDir clean;
  Populate(clean.path, fixture);
  RunResult r = Mossgard(clean / "HOST");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Contents(clean.path);
}

size_t WholePages(size_t bytes) {
  return (bytes + kPage - 1) / kPage * kPage;
}

// A full disk: the host lies on a small tmpfs and a filler takes all of it
// but the room the row leaves, or a file-size limit on the run.
enum class Room {
  HalfTheLog,       // the backup copy fills the disk
  TheLog,           // the backup fits; the rebuild finds no room at all
  TheLogAnd2Pages,  // the rebuild fills the disk after its first 8 KiB
  All,              // no filler
};

enum class Log {
  Small,
  Big,
  // Without remarks, its lines ending with a lone CR, which the rebuild
  // keeps as they are: it is never longer than the log, so a size limit the
  // copy passes is passed by the rebuild too.
  BigCrOnly,
};

struct DiskFullCase {
  const char* name;
  Log log;
  Room room;
  bool limitToTheLog;  // a file-size limit of the log's size
  int exitCode;
  const char* message;
  Backup backup;
  bool lastBackup = false;  // the backup of the last run is in place
};

const DiskFullCase kDiskFullCases[] = {
    {"copy", Log::Big, Room::HalfTheLog, false, 28,
     "Error 28 writing CALLERS.BAK: No space left on device", Backup::Absent},
    {"rebuild midway", Log::Big, Room::TheLogAnd2Pages, false, 1,
     "I can't rebuild CALLERS: No space left on device", Backup::WholeLog},
    {"rebuild at once", Log::Small, Room::TheLog, false, 1,
     "I can't rebuild CALLERS: No space left on device", Backup::WholeLog},
    {"lone CRs kept within a size limit of the log's size", Log::BigCrOnly, Room::All, true, 0,
     "0 lines were deleted.", Backup::WholeLog},
    // The last run's backup goes only when the new copy is complete.
    {"copy, the last backup in place", Log::Big, Room::HalfTheLog, false, 28,
     "Error 28 writing CALLERS.BAK: No space left on device", Backup::Unchanged, true},
};

size_t RoomFor(Room room, size_t logBytes) {
  switch (room) {
    case Room::HalfTheLog:
      return logBytes / 2 / kPage * kPage;
    case Room::TheLog:
      return WholePages(logBytes);
    case Room::TheLogAnd2Pages:
      return WholePages(logBytes) + 2 * kPage;
    case Room::All:
      break;
  }
  return kDiskBytes;
}

TEST(MossgardFaults, FullDiskLeavesTheLogAndTheNextRunCompletes) {
  const std::string big = BigLog(true);
  std::string crOnly = BigLog(false);
  crOnly.erase(std::remove(crOnly.begin(), crOnly.end(), '\n'), crOnly.end());
  for (const DiskFullCase& row : kDiskFullCases) {
    SCOPED_TRACE(row.name);
    const std::string& log = row.log == Log::Small ? kLog : row.log == Log::Big ? big : crOnly;
    Files fixture = {{"HOST/KARDUN.CFG", Settings("", 0)}, {"HOST/CALLERS", log}};
    if (row.lastBackup) fixture["HOST/CALLERS.BAK"] = CrLf({"the backup of the last run"});
    ScratchDir dir;
    TmpfsMount disk(dir / "HOST", kDiskBytes);
    if (!disk.mounted) GTEST_SKIP() << disk.error;
    Populate(dir.path, fixture);
    if (row.room != Room::All) {
      size_t room = RoomFor(row.room, log.size());
      quorin_test::WriteFile(dir / "HOST/FILLER", std::string(FreeBytes(disk.path) - room, 'F'));
      ASSERT_EQ(FreeBytes(disk.path), room);
    }
    const Files before = Contents(dir.path);

    RunOptions options;
    if (row.limitToTheLog) options.limitFileSize = static_cast<int>(log.size());
    RunResult failed = Mossgard(dir / "HOST", options);
    ExpectStopped(failed, row.exitCode, row.message);
    ExpectLeftBehind(before, Contents(dir.path), log, {"HOST/CALLERS.BAK", row.backup, ""});

    fs::remove(dir / "HOST/FILLER");
    RunResult next = Mossgard(dir / "HOST");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), CleanRun(fixture)));
  }
}

// A read-only disk under the logs, under the backups, or under both. The
// old backup is in place; where it cannot be replaced it stays as it was.
struct ReadOnlyCase {
  const char* name;
  bool hostReadOnly, backupsReadOnly;
  const char* backupPrefix;  // "" keeps the backups beside the logs in HOST
  int exitCode;
  const char* message;
  Backup backup;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"whole host", true, false, "", 2, "I can't update CALLERS.BAK!", Backup::Unchanged},
    {"logs only", true, false, "..\\BAK\\", 1, "I can't rebuild CALLERS: Read-only file system",
     Backup::WholeLog},
    {"backups only", false, true, "..\\BAK\\", 2, "I can't update ..\\BAK\\CALLERS.BAK!",
     Backup::Unchanged},
};

TEST(MossgardFaults, ReadOnlyDiskLeavesTheLogAndTheNextRunCompletes) {
  for (const ReadOnlyCase& row : kReadOnlyCases) {
    SCOPED_TRACE(row.name);
    const std::string backupDir = *row.backupPrefix ? "BAK/" : "HOST/";
    const Files fixture = {{"HOST/KARDUN.CFG", Settings(row.backupPrefix, 0)},
                           {"HOST/CALLERS", kLog},
                           {"BAK", kDirectory},
                           {backupDir + "CALLERS.BAK", CrLf({"the backup of the last run"})}};
    ScratchDir dir;
    TmpfsMount host(dir / "HOST", kDiskBytes), backups(dir / "BAK", kDiskBytes);
    if (!host.mounted || !backups.mounted) GTEST_SKIP() << host.error << backups.error;
    Populate(dir.path, fixture);
    ASSERT_TRUE(!row.hostReadOnly || host.MakeReadOnly()) << host.error;
    ASSERT_TRUE(!row.backupsReadOnly || backups.MakeReadOnly()) << backups.error;
    const Files before = Contents(dir.path);

    RunResult failed = Mossgard(dir / "HOST");
    ExpectStopped(failed, row.exitCode, row.message);
    ExpectLeftBehind(before, Contents(dir.path), kLog, {backupDir + "CALLERS.BAK", row.backup, ""});

    ASSERT_TRUE(host.MakeWritable() && backups.MakeWritable()) << host.error << backups.error;
    RunResult next = Mossgard(dir / "HOST");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), CleanRun(fixture)));
  }
}

// A directory in a file's place, or a file deleted by someone else just
// before the run opens it. CALLERS.1, the next log, is never reached and
// stays as it was. Once the fault is gone (the directory removed, the lost
// file put back) the second run does what a clean run does.
struct FileFaultCase {
  const char* name;
  const char* directory;  // made in place of this file of the host, or nullptr
  const char* vanish;     // the file that vanishes, or nullptr
  int vanishAt;           // at the run's n-th open of it
  int exitCode;
  const char* message;
  Backup backup;
};

const FileFaultCase kFileFaultCases[] = {
    {"log is a directory", "CALLERS", nullptr, 0, 1,
     "File CALLERS is a directory, not a regular file!  MOSSGARD terminated.", Backup::Unchanged},
    // Its first open is the check of every log before anything changes,
    // after the search that found it.
    {"log vanishes between its search and its open", nullptr, "CALLERS", 1, 1,
     "File CALLERS wasn't found!  MOSSGARD terminated.", Backup::Unchanged},
    // Opened by the copy's writer check, then for the rebuild (the copy is
    // written under CALLERS.BAK.$$$).
    {"backup vanishes before the rebuild", nullptr, "CALLERS.BAK", 2, 2,
     "Error 2 opening CALLERS.BAK: No such file or directory", Backup::Absent},
    {"settings vanish after their check", nullptr, "KARDUN.CFG", 1, 2,
     "Error 2 opening KARDUN.CFG: No such file or directory", Backup::Absent},
};

TEST(MossgardFaults, MissingOrMisplacedFileLeavesTheLogsAndTheNextRunCompletes) {
  const Files fixture = {
      {"HOST/KARDUN.CFG", Settings("", 1)}, {"HOST/CALLERS", kLog}, {"HOST/CALLERS.1", kNodeLog}};
  const Files clean = CleanRun(fixture);
  for (const FileFaultCase& row : kFileFaultCases) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    Files faulty = fixture;
    if (row.directory) faulty["HOST/" + std::string(row.directory)] = kDirectory;
    Populate(dir.path, faulty);
    const Files before = Contents(dir.path);

    RunOptions options;
    if (row.vanish) {
      options.preload = quorin_test::FaultShimPath();
      options.env = {{"QUORIN_FAULT_VANISH", row.vanish},
                     {"QUORIN_FAULT_VANISH_AT", std::to_string(row.vanishAt)}};
    }
    RunResult failed = Mossgard(dir / "HOST", options);
    ExpectStopped(failed, row.exitCode, row.message);
    const std::string gone = row.vanish ? "HOST/" + std::string(row.vanish) : "";
    ExpectLeftBehind(before, Contents(dir.path), kLog, {"HOST/CALLERS.BAK", row.backup, gone});

    std::string lost = gone;
    if (row.directory) {
      lost = "HOST/" + std::string(row.directory);
      fs::remove(dir / lost);
    }
    if (fixture.count(lost)) quorin_test::WriteFile(dir / lost, fixture.at(lost));
    RunResult next = Mossgard(dir / "HOST");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), clean));
  }
}

// A backup or a rebuild whose bytes cannot be brought onto the disk stops
// the run before the log is replaced: the log stays as it was, and the next
// run completes.
TEST(MossgardFaults, FailedSyncLeavesTheOldFiles) {
  const std::string oldBackup = CrLf({Logon("01-01-92", "10:00:00")});
  const Files fixture = {{"HOST/KARDUN.CFG", Settings("", 0)},
                         {"HOST/CALLERS", kLog},
                         {"HOST/CALLERS.BAK", oldBackup}};
  const Files clean = CleanRun(fixture);
  struct Row {
    const char* file;  // whose sync fails
    int exitCode;
    const char* message;
    Backup backup;
  } rows[] = {
      {"CALLERS.BAK", 5, "Error 5 writing CALLERS.BAK: Input/output error", Backup::WholeLog},
      {"CALLERS.$$$", 1, "I can't rebuild CALLERS: Input/output error", Backup::WholeLog},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ScratchDir dir;
    Populate(dir.path, fixture);
    const Files before = Contents(dir.path);
    RunOptions options;
    options.preload = quorin_test::FaultShimPath();
    options.env = {{"QUORIN_FAULT_SYNC", row.file}};
    RunResult failed = Mossgard(dir / "HOST", options);
    ExpectStopped(failed, row.exitCode, row.message);
    ExpectLeftBehind(before, Contents(dir.path), kLog, {"HOST/CALLERS.BAK", row.backup, ""});
    RunResult next = Mossgard(dir / "HOST");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), clean));
  }
}

// A node that holds the log or its backup open for writing stops the run
// before anything changes (the message names the file held, exit code 2);
// one that only reads changes nothing. Where the writer check has no answer
// (the lease call fails, a network file system) the run goes on as it did
// without the check. These need leases that work: the scratch directory lies
// on a local file system the check trusts.
struct HeldCase {
  const char* name;
  const char* held;  // relative to HOST
  int flags;
  std::map<std::string, std::string> shim;
  int exitCode;
  int lease;  // a lease the holder takes as well, -1 for none
};

const HeldCase kHeldCases[] = {
    {"log written", "CALLERS", O_WRONLY | O_APPEND, {}, 2, -1},
    {"backup written", "CALLERS.BAK", O_WRONLY, {}, 2, -1},
    {"log read", "CALLERS", O_RDONLY, {}, 0, -1},
    {"backup read", "CALLERS.BAK", O_RDONLY, {}, 0, -1},
    // Another program's write lease: the run's open must not wait for it.
    {"log under a write lease", "CALLERS", O_RDONLY, {}, 2, F_WRLCK},
    {"log written, lease call fails", "CALLERS", O_WRONLY, {{"QUORIN_FAULT_LEASE", "37"}}, 0, -1},
    // A file system that cannot exchange names: the log replaced by a rename.
    {"log read, no exchange of names",
     "CALLERS",
     O_RDONLY,
     {{"QUORIN_FAULT_EXCHANGE", "22"}},
     0,
     -1},
    {"backup written, network file system",
     "CALLERS.BAK",
     O_WRONLY,
     {{"QUORIN_FAULT_FSTYPE", "6969"}},
     0,
     -1},
};

TEST(MossgardNodes, HeldLogOrBackupStopsBeforeAnythingChanges) {
  const Files fixture = {{"HOST/KARDUN.CFG", Settings("", 0)},
                         {"HOST/CALLERS", kLog},
                         {"HOST/CALLERS.BAK", CrLf({"the backup of the last run"})}};
  const Files clean = CleanRun(fixture);
  for (const HeldCase& row : kHeldCases) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    Populate(dir.path, fixture);
    const Files before = Contents(dir.path);
    {
      quorin_test::OpenHolder holder(dir / ("HOST/" + std::string(row.held)), row.flags, row.lease);
      ASSERT_TRUE(holder.opened) << holder.error;
      RunOptions options;
      options.preload = quorin_test::FaultShimPath();
      options.env = row.shim;
      RunResult r = Mossgard(dir / "HOST", options);
      if (row.exitCode == 0) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), clean));
        continue;
      }
      ExpectStopped(r, 2, "I can't update " + std::string(row.held) + "!");
      ExpectStopped(r, 2, "Shut down all nodes and try it again.");
      // Let go first: reading a file under a write lease would wait for it.
      EXPECT_EQ(holder.Release(), 0);
      EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), before));
    }
    RunResult next = Mossgard(dir / "HOST");
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), clean));
  }
}

// A node that opens the log for writing and appends while the run is at one
// of its steps: the shim holds the step's call, the node looks the name up
// and waits in its open (a breaking lease in /proc/locks), then the call goes
// on. Before the replacement the run drops its rebuild and stops (exit code
// 2), and the node's lines go into the untouched log; at the replacement
// itself the node got the old log, and the run waits for it and adds its
// lines to the rebuilt log (exit code 0). No line is ever lost, and once the
// node is gone the next run completes.
struct WriterCase {
  const char* name;
  const char* call;  // the held call and the file it is on
  const char* file;
  int exitCode;
  Backup backup;
};

const WriterCase kWriterCases[] = {
    {"during the copy", "copy", "CALLERS.BAK.$$$", 2, Backup::Absent},
    {"during the rebuild", "write", "CALLERS.$$$", 2, Backup::WholeLog},
    {"between the rebuild and the replacement", "close", "CALLERS.$$$", 2, Backup::WholeLog},
    {"at the replacement", "rename", "CALLERS", 0, Backup::WholeLog},
};

// The rebuild line by line, and in chunks on several threads.
const std::vector<std::map<std::string, std::string>> kScans = {
    {{"QUORIN_THREADS", "1"}}, {{"QUORIN_THREADS", "3"}, {"QUORIN_CHUNK_BYTES", "4096"}}};

TEST(MossgardNodes, NodeWritingDuringTheRunLosesNoLine) {
  const std::string log = BigLog(true);
  const std::vector<std::string> nodeLines = {
      Logon("07-01-92", "08:00:00"), "  \x9D a remark the node wrote", "  \xE4 Logoff @ 08:10:00"};
  const std::string written = CrLf(nodeLines);
  const Files fixture = {{"HOST/KARDUN.CFG", Settings("", 0)}, {"HOST/CALLERS", log}};
  Files withNodeLines = fixture;
  withNodeLines["HOST/CALLERS"] = log + written;
  const Files pruned = CleanRun(fixture);
  for (const auto& scan : kScans)
    for (const WriterCase& row : kWriterCases) {
      SCOPED_TRACE(std::string(row.name) + ", QUORIN_THREADS=" + scan.at("QUORIN_THREADS"));
      ScratchDir dir;
      Populate(dir.path, fixture);
      const Files before = Contents(dir.path);
      quorin_test::ShimHold hold;
      RunOptions options;
      options.preload = quorin_test::FaultShimPath();
      options.env = hold.Env(row.call, row.file);
      options.env.insert(scan.begin(), scan.end());
      auto run = std::async(std::launch::async, [&] { return Mossgard(dir / "HOST", options); });
      ASSERT_TRUE(hold.WaitHeld());
      quorin_test::AppendingWriter node(dir / "HOST/CALLERS", nodeLines);
      EXPECT_TRUE(
          quorin_test::WaitUntil([&] { return quorin_test::LeaseBreaking(dir / "HOST/CALLERS"); }));
      EXPECT_EQ(ReadFile(dir / "HOST/CALLERS"), log);  // the node waits in its open
      hold.Go();
      RunResult r = run.get();
      EXPECT_EQ(node.Wait(), 0);
      if (row.exitCode == 2) {
        ExpectStopped(r, 2, "I can't update CALLERS!");
        Files expected = before;
        expected["HOST/CALLERS"] = log + written;
        if (row.backup == Backup::WholeLog) expected["HOST/CALLERS.BAK"] = log;
        EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), expected));
        RunResult next = Mossgard(dir / "HOST");
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), CleanRun(withNodeLines)));
      } else {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Files expected = pruned;
        expected["HOST/CALLERS"] += written;
        EXPECT_TRUE(quorin_test::SameHost(Contents(dir.path), expected));
      }
    }
}

// A busy node that opens its log, appends a line and closes it every
// millisecond through the whole run, on a log of several megabytes: whether
// the run stops (exit code 2) or completes (0), every line the node wrote is
// in the log once and in order, after the log's own kept lines.
TEST(MossgardNodes, BusyNodeLosesNoLine) {
  std::string log;
  for (int copy = 0; copy < 20; ++copy) log += BigLog(true);
  for (const auto& scan : kScans) {
    SCOPED_TRACE("QUORIN_THREADS=" + scan.at("QUORIN_THREADS"));
    ScratchDir dir;
    Populate(dir.path, {{"HOST/KARDUN.CFG", Settings("", 0)}, {"HOST/CALLERS", log}});
    quorin_test::RepeatingAppender node(dir / "HOST/CALLERS", "  \xE4 Logoff @ 08:10:00 #");
    RunOptions options;
    options.env = scan;
    RunResult r = Mossgard(dir / "HOST", options);
    int written = node.Stop();
    ASSERT_GT(written, 0);
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.exitCode << r.err;
    const std::string after = ReadFile(dir / "HOST/CALLERS");
    const std::string prefix = "  \xE4 Logoff @ 08:10:00 #";
    size_t at = after.find(prefix);
    ASSERT_NE(at, std::string::npos);
    // Every line the node wrote, once, and nothing else after them. A line
    // written into the old log at the exchange is added after those the
    // node wrote into the new one meanwhile, so they are compared in the
    // order of their numbers.
    std::vector<std::string> seen;
    for (size_t end; (end = after.find("\r\n", at)) != std::string::npos; at = end + 2)
      seen.push_back(after.substr(at, end - at));
    EXPECT_EQ(at, after.size()) << "a cut line at the end";
    auto number = [&](const std::string& line) {
      return line.rfind(prefix, 0) == 0 ? std::atoi(line.c_str() + prefix.size()) : -1;
    };
    std::sort(seen.begin(), seen.end(),
              [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
    std::vector<std::string> lines;
    for (int n = 1; n <= written; ++n) lines.push_back(prefix + std::to_string(n));
    EXPECT_EQ(seen, lines) << "exit code " << r.exitCode;
  }
}

}  // namespace
