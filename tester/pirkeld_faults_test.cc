// PIRKELD under faults of the machine: a full disk or a file-size limit
// while the error log is written, names taken by directories, a read-only
// disk, the listing vanishing between its check and its opens, and a viewer
// killed by a signal. Each run must stop with a report that names the file,
// never change the listing, and leave the error log either as before or
// complete, and no temporary of it.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "listing.h"

namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::LastScreen;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

const std::string kArchive = "DIR      ZIP    4567 01-02-93 AB Sysop";
const std::string kOldLog = "old log\r\n";
const std::string kHeader(quorin::kListingHeaderLine);
const std::string kRuler(quorin::kListingRulerLine);

// A listing of the header, the archive entry and `blanks` empty lines: one
// block B for each of them, nothing else.
std::string BlankListing(int blanks) {
  std::vector<std::string> lines = {kHeader, kRuler, kArchive};
  lines.resize(lines.size() + static_cast<size_t>(blanks));
  return CrLf(lines);
}

// The error log a complete run over BlankListing(blanks) leaves.
std::string BlankListingLog(int blanks) {
  std::string log;
  for (int n = 4; n < 4 + blanks; ++n)
    log += "WARNING!  Line #" + std::to_string(n) + " is BLANK!\r\n\r\n";
  return log;
}

void WriteHost(const std::string& directory, const std::string& listing) {
  quorin_test::WriteSettingsFile(
      directory + "/KARDUN.CFG",
      {{14, "7"}, {15, "1"}, {46, "6"}, {47, "7"}, {81, "Z"}, {116, "4"}, {117, "14"}, {145, ""}});
  WriteFile(directory + "/DIR", listing);
}

RunOptions FaultRun(const std::string& directory) {
  RunOptions options;
  options.directory = directory;
  options.input = "n";
  options.env["PATH"] = directory + "/nowhere";
  options.timeoutSeconds = 60;
  return options;
}

RunResult RunPirkeld(const RunOptions& options) {
  return quorin_test::Run(quorin_test::StagePath("bin/pirkeld"), {}, options);
}

std::string ScreenText(const RunResult& result) {
  std::string text;
  for (const std::string& row : LastScreen(result.out)) text += row + "\n";
  return text;
}

// The run time's report of a failed file operation: on the screen and on
// standard error, the error number as exit code.
void ExpectIoStop(const RunResult& result, int errorNumber, const std::string& operation,
                  const std::string& file) {
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, errorNumber) << result.err;
  std::string message = "Error " + std::to_string(errorNumber) + " " + operation + " " + file +
                        ": " + std::strerror(errorNumber);
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_NE(ScreenText(result).find(message), std::string::npos) << ScreenText(result);
}

// The new error log is written under this name and renamed into place.
const std::string kNewLog = "DIR.ERR.$$$";

// A stop leaves the old error log as it was (or none) and no new one begun.
void ExpectOldLogKept(const std::string& host, bool oldLog) {
  if (oldLog) {
    EXPECT_EQ(ReadFile(host + "/DIR.ERR"), kOldLog);
  } else {
    EXPECT_FALSE(Exists(host + "/DIR.ERR"));
  }
  EXPECT_FALSE(Exists(host + "/" + kNewLog));
}

enum class DiskFault { SizeLimit, FullDisk };

TEST(PirkeldFaults, ErrorLogRunsOutOfSpace) {
  struct Row {
    const char* name;
    DiskFault fault;
    int room;    // bytes the error log may take
    int blanks;  // faults in the listing: the complete log's size
    int errorNumber;
  };
  const Row rows[] = {
      {"size limit: not one byte", DiskFault::SizeLimit, 0, 3, EFBIG},
      {"size limit: log cut when it is closed", DiskFault::SizeLimit, 100, 10, EFBIG},
      {"size limit: log cut at its second buffer fill", DiskFault::SizeLimit, 70000, 3000, EFBIG},
      {"full disk: log cut when it is closed", DiskFault::FullDisk, 8192, 400, ENOSPC},
      {"full disk: log cut at its second buffer fill", DiskFault::FullDisk, 65536, 3000, ENOSPC},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir scratch;
    std::string listing = BlankListing(row.blanks);
    std::string complete = BlankListingLog(row.blanks);
    ASSERT_GT(complete.size(), static_cast<size_t>(row.room));

    std::string host = scratch.path;
    std::optional<quorin_test::TmpfsMount> mount;
    RunOptions options = FaultRun(host);
    if (row.fault == DiskFault::SizeLimit) {
      WriteHost(host, listing);
      WriteFile(host + "/DIR.ERR", kOldLog);
      options.limitFileSize = row.room;
    } else {
      mount.emplace(scratch / "disk", 512 * 1024);
      if (!mount->mounted) GTEST_SKIP() << mount->error;
      host = mount->path;
      WriteHost(host, listing);
      WriteFile(host + "/DIR.ERR", kOldLog);
      // A filler takes all the room but what the log may have.
      struct statvfs disk;
      ASSERT_EQ(statvfs(host.c_str(), &disk), 0);
      size_t room = static_cast<size_t>(disk.f_bavail) * disk.f_frsize;
      ASSERT_GT(room, static_cast<size_t>(row.room));
      WriteFile(host + "/FILLER", std::string(room - static_cast<size_t>(row.room), 'x'));
      options.directory = host;
    }

    RunResult result = RunPirkeld(options);
    ExpectIoStop(result, row.errorNumber, "writing", kNewLog);
    EXPECT_EQ(ReadFile(host + "/DIR"), listing);
    ExpectOldLogKept(host, true);

    // With the room back a second run leaves the complete log.
    std::remove((host + "/FILLER").c_str());
    options.limitFileSize = -1;
    RunResult again = RunPirkeld(options);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadFile(host + "/DIR.ERR"), complete);
    EXPECT_EQ(ReadFile(host + "/DIR"), listing);
  }
}

TEST(PirkeldFaults, FileTakenByDirectoryOrReadOnlyDisk) {
  enum class Fault { Directory, ReadOnly };
  struct Row {
    const char* name;
    Fault fault;
    const char* file;  // the directory's name
    bool oldLog;       // an error log of an earlier run is there
    int errorNumber;
    const char* operation;
    const char* failed;  // the file the report names
  };
  const Row rows[] = {
      // The new log is written whole and meets the directory at its rename.
      {"error log name is a directory", Fault::Directory, "DIR.ERR", false, EISDIR, "renaming",
       "DIR.ERR.$$$ to DIR.ERR"},
      {"settings file is a directory", Fault::Directory, "KARDUN.CFG", true, EISDIR, "reading",
       "KARDUN.CFG"},
      {"listing is a directory", Fault::Directory, "DIR", true, EISDIR, "reading", "DIR"},
      {"read-only disk", Fault::ReadOnly, "DIR.ERR", false, EROFS, "creating", "DIR.ERR.$$$"},
      {"read-only disk with an old log", Fault::ReadOnly, "DIR.ERR", true, EROFS, "creating",
       "DIR.ERR.$$$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir scratch;
    std::optional<quorin_test::TmpfsMount> mount;
    std::string host = scratch.path;
    if (row.fault == Fault::ReadOnly) {
      mount.emplace(scratch / "disk", 256 * 1024);
      if (!mount->mounted) GTEST_SKIP() << mount->error;
      host = mount->path;
    }
    std::string listing = BlankListing(2);
    WriteHost(host, listing);
    if (row.oldLog) WriteFile(host + "/DIR.ERR", kOldLog);
    std::string taken = host + "/" + row.file;
    if (row.fault == Fault::Directory) {
      std::remove(taken.c_str());
      ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
      WriteFile(taken + "/KEEP", "inside\r\n");
    } else {
      ASSERT_TRUE(mount->MakeReadOnly()) << mount->error;
    }

    RunResult result = RunPirkeld(FaultRun(host));
    ExpectIoStop(result, row.errorNumber, row.operation, row.failed);
    if (std::string(row.file) != "DIR") {
      EXPECT_EQ(ReadFile(host + "/DIR"), listing);
    }
    if (row.fault == Fault::Directory) {
      struct stat info;
      ASSERT_EQ(stat(taken.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(ReadFile(taken + "/KEEP"), "inside\r\n");
    }
    // The old log stays where the run stops before replacing it, or
    // cannot replace it.
    if (row.fault == Fault::ReadOnly || row.oldLog) ExpectOldLogKept(host, row.oldLog);
    EXPECT_FALSE(Exists(host + "/" + kNewLog));
  }
}

TEST(PirkeldFaults, FileVanishesBeforeItsOpen) {
  if (quorin_test::FaultShimPath().empty()) GTEST_SKIP() << "no fault shim in this build";
  struct Row {
    const char* name;
    const char* file;
    int open;  // the file's open before which it goes
  };
  const Row rows[] = {
      {"settings file between its check and its read", "KARDUN.CFG", 1},
      {"listing between its check and the header look", "DIR", 1},
      {"listing between the header look and the scan", "DIR", 2},
  };
  // The header is wrong, so the header look has a block ready for the log.
  const std::string listing = CrLf({"Filespec", kRuler, kArchive, ""});
  const std::string complete =
      CrLf({"WARNING!  Line #1 isn't ...", "Filespec", "", "WARNING!  Line #4 is BLANK!", ""});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir scratch;
    WriteHost(scratch.path, listing);
    WriteFile(scratch / "DIR.ERR", kOldLog);
    RunOptions options = FaultRun(scratch.path);
    options.preload = quorin_test::FaultShimPath();
    options.env["QUORIN_FAULT_VANISH"] = row.file;
    options.env["QUORIN_FAULT_VANISH_AT"] = std::to_string(row.open);

    RunResult result = RunPirkeld(options);
    ExpectIoStop(result, ENOENT, "opening", row.file);
    EXPECT_FALSE(Exists(scratch / row.file));  // not made up anew
    if (std::string(row.file) != "DIR") {
      EXPECT_EQ(ReadFile(scratch / "DIR"), listing);
    }
    // The new log, begun before the scan's open with a block of the header
    // look, goes with the stop; before the first open none is begun.
    ExpectOldLogKept(scratch.path, true);

    // With the file back a second run leaves the complete log.
    WriteHost(scratch.path, listing);
    RunResult again = RunPirkeld(FaultRun(scratch.path));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadFile(scratch / "DIR.ERR"), complete);
    EXPECT_EQ(ReadFile(scratch / "DIR"), listing);
  }
}

TEST(PirkeldFaults, ViewerKilledBySignal) {
  struct Row {
    const char* name;
    const char* script;
    bool readsLog;  // copies the log it was given to seen.txt first
  };
  const Row rows[] = {
      {"killed at once", "#!/bin/sh\nkill -KILL $$\n", false},
      {"killed after reading the log", "#!/bin/sh\ncat \"$1\" > seen.txt\nkill -TERM $$\n", true},
      {"crashed", "#!/bin/sh\nkill -SEGV $$\n", false},
  };
  const int blanks = 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir scratch;
    std::string listing = BlankListing(blanks);
    WriteHost(scratch.path, listing);
    std::string bin = scratch / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    quorin_test::WriteExecutable(bin + "/LIST.COM", row.script);
    RunOptions options = FaultRun(scratch.path);
    options.input = "y";
    options.env["PATH"] = bin + ":/usr/bin:/bin";

    RunResult result = RunPirkeld(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The launcher's stop follows the question on its line.
    std::string joined;
    for (const std::string& screenRow : LastScreen(result.out)) joined += screenRow;
    EXPECT_NE(joined.find("(Y/n)? Error 0 while spawning " + bin + "/LIST.COM!"), std::string::npos)
        << ScreenText(result);
    EXPECT_EQ(ReadFile(scratch / "DIR.ERR"), BlankListingLog(blanks));
    EXPECT_EQ(ReadFile(scratch / "DIR"), listing);
    // The viewer got the log whole: written and closed before it started.
    if (row.readsLog) {
      EXPECT_EQ(ReadFile(scratch / "seen.txt"), BlankListingLog(blanks));
    }
  }
}

// Directories named LIST.COM, in the current directory and first on PATH,
// are passed over: the viewer further along PATH shows the log.
TEST(PirkeldFaults, ViewerNameTakenByDirectory) {
  ScratchDir scratch;
  std::string listing = BlankListing(1);
  WriteHost(scratch.path, listing);
  std::string bin = scratch / "bin";
  for (const std::string& directory : {scratch / "LIST.COM", bin, bin + "/LIST.COM"}) {
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  }
  RunOptions options = FaultRun(scratch.path);
  options.input = "y";
  options.env["PATH"] = bin + ":" + quorin_test::StagePath("libexec/quorin");

  RunResult result = RunPirkeld(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("WARNING!  Line #4 is BLANK!\n"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(scratch / "DIR.ERR"), BlankListingLog(1));
  EXPECT_EQ(ReadFile(scratch / "DIR"), listing);
}

}  // namespace
