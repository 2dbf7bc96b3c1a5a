// SOLBRANE under faults of the machine: a full disk (a file-size limit, a
// small tmpfs), names taken by directories, a read-only disk, inputs that
// vanish between their check and their open, and a DIR.IND cut short. The
// inputs never change; each output is its old file or the complete new one,
// no temporary stays behind, and a run with room again leaves what a clean
// run leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "popularity_files.h"

namespace {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::LastScreen;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::TmpfsMount;
using quorin_test::WriteFile;

// Files of a host by their path below its directory.
using Files = std::map<std::string, std::string>;

const std::vector<std::string> kInputs = {"KARDUN.CFG", "XFER.LOG", "FREE.LST", "IDX/DIR.IND"};
// Line 32's TOPTEN.IND, field 3's TOPTEN.IND, the list.
const std::vector<std::string> kOutputs = {"IDX/TOPTEN.IND", "OUT/TOPTEN.IND", "OUT/SOLBRANE.TXT"};
const std::string kParameter = "1/XFER.LOG/OUT\\/BBS/7/0/1";
constexpr size_t kDiskBytes = 1 << 20;

// DIR.IND records for the 12-column keys (in ascending order), the host's
// values numbered from 1.
std::string IndexRecords(const std::vector<std::string>& keys) {
  std::string bytes;
  uint16_t number = 1;
  for (const std::string& key : keys) {
    quorin::DirIndexRecord record{};
    std::memcpy(record.key, key.data(), std::min(key.size(), sizeof record.key));
    record.hostFirst = number;
    record.hostSecond = static_cast<uint16_t>(100 + number++);
    uint8_t raw[quorin::kDirIndexRecordSize];
    quorin::EncodeDirIndexRecord(record, raw);
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  return bytes;
}

std::string Settings() {
  return quorin_test::SettingsText({{32, "IDX\\"}, {112, "FREE.LST"}, {116, "1"}, {117, "14"}});
}

const std::vector<std::string> kSmallKeys = {"ALPHA    ARC", "GAME     ZIP", "README      ",
                                             "ZETA     TXT"};

// Four files listed (one free), one counted file DIR.IND does not know.
Files SmallHost() {
  return {
      {"KARDUN.CFG", Settings()},
      {"XFER.LOG",
       CrLf({"UU,2400,01-02-1993,10:00,UPLOAD.ZIP,Ann", "UD,2400,01-05-1993,10:01,GAME.ZIP,Bob",
             "UD,2400,01-05-1993,10:02,ALPHA.ARC,Bob", "UD,2400,01-06-1993,10:03,GAME.ZIP,Cy",
             "UD,2400,01-06-1993,10:04,README,Cy", "UD,2400,01-07-1993,10:05,ZETA.TXT,Di",
             "UD,2400,01-07-1993,10:06,GONE.ZIP,Di", "UD,2400,01-08-1993,10:07,GAME.ZIP,Ed"})},
      {"FREE.LST", CrLf({"*.ZIP"})},
      {"IDX/DIR.IND", IndexRecords(kSmallKeys)},
  };
}

// 3000 listed files: each TOPTEN.IND outgrows the write buffer, so its
// first write happens during the listing, not at its close.
Files ManyFilesHost() {
  std::vector<std::string> log;
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%04d", i);
    log.push_back(std::string("UD,,01-05-1993,,") + name + ".ZIP");
    keys.push_back(std::string(name) + "    ZIP");
  }
  return {{"KARDUN.CFG", Settings()},
          {"XFER.LOG", CrLf(log)},
          {"FREE.LST", CrLf({"F1*.ZIP"})},
          {"IDX/DIR.IND", IndexRecords(keys)}};
}

void WriteHost(const std::string& root, const Files& files) {
  mkdir((root + "/IDX").c_str(), 0755);
  mkdir((root + "/OUT").c_str(), 0755);
  for (const auto& [name, bytes] : files) WriteFile(root + "/" + name, bytes);
}

Files ReadBack(const std::string& root, const std::vector<std::string>& names) {
  Files files;
  for (const std::string& name : names) {
    struct stat status;
    std::string path = root + "/" + name;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) files[name] = ReadFile(path);
  }
  return files;
}

// The path as the host writes it and the report names it.
std::string HostName(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Inputs as written, without the one a case replaced or removed.
Files InputsBut(const Files& host, const std::string& left) {
  Files inputs = host;
  inputs.erase(left);
  return inputs;
}

RunResult Solbrane(const std::string& root, RunOptions options = {}) {
  options.directory = root;
  if (options.preload.empty()) options.fakeTime = "1993-02-14 07:30:00";
  options.timeoutSeconds = 60;
  return quorin_test::Run(quorin_test::StagePath("bin/solbrane"), {kParameter}, options);
}

// What a run without faults leaves for these inputs.
Files CleanOutputs(const Files& host) {
  ScratchDir dir;
  WriteHost(dir.path, host);
  RunResult r = Solbrane(dir.path);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  return ReadBack(dir.path, kOutputs);
}

// The I/O report names the operation and the file, on standard error and on
// the last screen.
void ExpectIoReport(const RunResult& r, const std::string& report) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
  std::vector<std::string> screen = LastScreen(r.out);
  EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [&](const std::string& row) {
    return row.find(report) != std::string::npos;
  })) << r.out;
}

// No temporary of an output is left anywhere in the host.
void ExpectNoTemporaries(const std::string& root) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    EXPECT_EQ(entry.path().string().find(".$$$"), std::string::npos) << entry.path();
  }
}

// Leaves only `pages` blocks free on the file system of root, with a filler.
testing::AssertionResult FillLeaving(const std::string& root, uint64_t pages) {
  struct statvfs disk;
  if (statvfs(root.c_str(), &disk) != 0) return testing::AssertionFailure() << "statvfs";
  if (disk.f_bavail < pages) return testing::AssertionFailure() << disk.f_bavail << " free";
  WriteFile(root + "/FILLER", std::string((disk.f_bavail - pages) * disk.f_frsize, 'F'));
  if (statvfs(root.c_str(), &disk) != 0) return testing::AssertionFailure() << "statvfs";
  if (disk.f_bavail != pages) return testing::AssertionFailure() << disk.f_bavail << " left";
  return testing::AssertionSuccess();
}

// --- a full disk ---

enum class Disk { SizeLimit, Tmpfs };

struct FullDiskCase {
  const char* id;
  Disk disk;
  bool manyFiles;
  uint64_t room;    // the file-size limit in bytes, or the blocks left on the tmpfs
  int exitCode;     // the error number: EFBIG or ENOSPC
  const char* cut;  // the output whose write fails and which is not written
};

const FullDiskCase kFullDisk[] = {
    // The existing size-limit case stops at TOPTEN.IND's close; these stop
    // at the list and in the middle of the listing.
    {"SizeLimitList", Disk::SizeLimit, false, 150, 27, "OUT/SOLBRANE.TXT"},
    {"SizeLimitDuringListing", Disk::SizeLimit, true, 30000, 27, "IDX/TOPTEN.IND"},
    {"TmpfsTopTen", Disk::Tmpfs, false, 0, 28, "IDX/TOPTEN.IND"},
    {"TmpfsSecondTopTen", Disk::Tmpfs, false, 1, 28, "OUT/TOPTEN.IND"},
    {"TmpfsList", Disk::Tmpfs, false, 2, 28, "OUT/SOLBRANE.TXT"},
    {"TmpfsDuringListing", Disk::Tmpfs, true, 5, 28, "IDX/TOPTEN.IND"},
};

class SolbraneFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(SolbraneFullDisk, StopsWithTheReportAndARunWithRoomRecovers) {
  const FullDiskCase& c = GetParam();
  Files host = c.manyFiles ? ManyFilesHost() : SmallHost();
  Files clean = CleanOutputs(host);
  ASSERT_EQ(clean.size(), kOutputs.size());

  ScratchDir scratch;
  std::string root = scratch.path;
  std::unique_ptr<TmpfsMount> mount;
  RunOptions options;
  if (c.disk == Disk::Tmpfs) {
    mount = std::make_unique<TmpfsMount>(scratch / "disk", kDiskBytes);
    if (!mount->mounted) GTEST_SKIP() << mount->error;
    root = mount->path;
  } else {
    options.limitFileSize = static_cast<int>(c.room);
  }
  WriteHost(root, host);
  if (c.disk == Disk::Tmpfs) {
    ASSERT_TRUE(FillLeaving(root, c.room));
  }

  RunResult r = Solbrane(root, options);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  ExpectIoReport(r,
                 "Error " + std::to_string(c.exitCode) + " writing " + HostName(c.cut) + ".$$$: ");
  EXPECT_EQ(ReadBack(root, kInputs), host);
  // The host had no outputs yet: each is still missing or is the complete
  // one of a clean run (those closed before the failed one); the failed one
  // is missing.
  Files left = ReadBack(root, kOutputs);
  EXPECT_EQ(left.count(c.cut), 0u);
  for (const auto& [name, bytes] : left) EXPECT_EQ(bytes, clean[name]) << name;
  ExpectNoTemporaries(root);

  // With room again the next run leaves what a clean run leaves.
  if (c.disk == Disk::Tmpfs) std::remove((root + "/FILLER").c_str());
  RunResult again = Solbrane(root);
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(ReadBack(root, kOutputs), clean);
  EXPECT_EQ(ReadBack(root, kInputs), host);
}

// Each case its own test, named and printed by its id.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.id;
}

template <typename Case>
requires requires(const Case& c) {
  c.id;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.id;
}

INSTANTIATE_TEST_SUITE_P(Faults, SolbraneFullDisk, testing::ValuesIn(kFullDisk),
                         CaseName<FullDiskCase>);

// --- outputs of an earlier run, and what a stop leaves of them ---

// What a stop leaves of an output: the earlier run's file, the complete
// file of a clean run (replaced before the stop), or the directory that
// took its name.
enum Left { kOld, kNew, kDirectory };

const Files kOldOutputs = {{"IDX/TOPTEN.IND", "old index"},
                           {"OUT/TOPTEN.IND", "old second index"},
                           {"OUT/SOLBRANE.TXT", "old list\r\n"}};

void WriteOldOutputs(const std::string& root, const std::string& except = "") {
  for (const auto& [name, bytes] : kOldOutputs) {
    if (name != except) WriteFile(root + "/" + name, bytes);
  }
}

// A directory in a file's place, with a file in it that must stay.
void MakeDirectory(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
  WriteFile(path + "/KEEP", "keep");
}

void ExpectDirectoryKept(const std::string& path) {
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
  EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
  EXPECT_EQ(ReadFile(path + "/KEEP"), "keep") << path;
}

void ExpectLeft(const std::string& root, const std::string& name, Left left, const Files& clean) {
  SCOPED_TRACE(name);
  std::string path = root + "/" + name;
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  switch (left) {
    case kOld:
      EXPECT_EQ(ReadFile(path), kOldOutputs.at(name));
      break;
    case kNew:
      EXPECT_EQ(ReadFile(path), clean.at(name));
      break;
    case kDirectory:
      ExpectDirectoryKept(path);
      break;
  }
}

void ExpectOutputsLeft(const std::string& root, const Left (&left)[3], const Files& clean = {}) {
  for (size_t i = 0; i < kOutputs.size(); ++i) ExpectLeft(root, kOutputs[i], left[i], clean);
  ExpectNoTemporaries(root);
}

// --- a name taken by a directory ---

struct TakenCase {
  const char* id;
  const char* name;          // the file whose name a directory takes
  const char* report;        // after "Error 21 "
  Left left[3];              // the outputs, as kOutputs names them
  bool noDownloads = false;  // a log of uploads only: nothing to look up
};

// An output is written whole under its temporary name and meets the
// directory when it is renamed into place; the outputs renamed before it
// are new, those after it keep their old files.
const TakenCase kTaken[] = {
    {"TopTen",
     "IDX/TOPTEN.IND",
     "renaming IDX\\TOPTEN.IND.$$$ to IDX\\TOPTEN.IND",
     {kDirectory, kOld, kOld}},
    {"SecondTopTen",
     "OUT/TOPTEN.IND",
     "renaming OUT\\TOPTEN.IND.$$$ to OUT\\TOPTEN.IND",
     {kNew, kDirectory, kOld}},
    {"List",
     "OUT/SOLBRANE.TXT",
     "renaming OUT\\SOLBRANE.TXT.$$$ to OUT\\SOLBRANE.TXT",
     {kNew, kNew, kDirectory}},
    {"DirIndex", "IDX/DIR.IND", "opening IDX\\DIR.IND", {kOld, kOld, kOld}},
    // Not one record is to be read, yet a directory is no index.
    {"DirIndexNothingToLookUp", "IDX/DIR.IND", "opening IDX\\DIR.IND", {kOld, kOld, kOld}, true},
    {"TransferLog", "XFER.LOG", "reading XFER.LOG", {kOld, kOld, kOld}},
    {"MaskList", "FREE.LST", "reading FREE.LST", {kOld, kOld, kOld}},
};

class SolbraneNameTaken : public testing::TestWithParam<TakenCase> {};

TEST_P(SolbraneNameTaken, StopsWithTheReportAndKeepsTheDirectory) {
  const TakenCase& c = GetParam();
  ScratchDir scratch;
  Files host = SmallHost();
  if (c.noDownloads) host["XFER.LOG"] = CrLf({"UU,2400,01-02-1993,10:00,UPLOAD.ZIP,Ann"});
  Files inputs = InputsBut(host, c.name);
  Files clean = CleanOutputs(host);
  WriteHost(scratch.path, inputs);
  WriteOldOutputs(scratch.path, c.name);
  MakeDirectory(scratch / c.name);

  RunResult r = Solbrane(scratch.path);
  EXPECT_EQ(r.exitCode, 21) << r.out << r.err;  // EISDIR
  ExpectIoReport(r, "Error 21 " + std::string(c.report) + ": ");
  EXPECT_EQ(ReadBack(scratch.path, kInputs), inputs);
  ExpectDirectoryKept(scratch / c.name);
  ExpectOutputsLeft(scratch.path, c.left, clean);
}

INSTANTIATE_TEST_SUITE_P(Faults, SolbraneNameTaken, testing::ValuesIn(kTaken), CaseName<TakenCase>);

// --- a read-only disk ---

struct ReadOnlyCase {
  const char* id;
  const char* mountAt;  // "" for the whole host, else its directory OUT
  const char* report;
  Left left[3];
};

const ReadOnlyCase kReadOnly[] = {
    {"WholeHost", "", "Error 30 creating IDX\\TOPTEN.IND.$$$: ", {kOld, kOld, kOld}},
    // Line 32's TOPTEN.IND, begun before, goes with the stop.
    {"OutputDirectory", "OUT", "Error 30 creating OUT\\TOPTEN.IND.$$$: ", {kOld, kOld, kOld}},
};

class SolbraneReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(SolbraneReadOnly, StopsWithTheReportAndChangesNothingThere) {
  const ReadOnlyCase& c = GetParam();
  ScratchDir scratch;
  Files host = SmallHost();
  std::string root = scratch.path;
  std::string mountPath = std::string(c.mountAt).empty() ? scratch / "disk" : scratch / c.mountAt;
  if (!std::string(c.mountAt).empty()) WriteHost(root, host);
  TmpfsMount mount(mountPath, kDiskBytes);
  if (!mount.mounted) GTEST_SKIP() << mount.error;
  if (std::string(c.mountAt).empty()) {
    root = mount.path;
    WriteHost(root, host);
  }
  WriteOldOutputs(root);
  ASSERT_TRUE(mount.MakeReadOnly()) << mount.error;

  RunResult r = Solbrane(root);
  EXPECT_EQ(r.exitCode, 30) << r.out << r.err;  // EROFS
  ExpectIoReport(r, c.report);
  EXPECT_EQ(ReadBack(root, kInputs), host);
  ExpectOutputsLeft(root, c.left);
}

INSTANTIATE_TEST_SUITE_P(Faults, SolbraneReadOnly, testing::ValuesIn(kReadOnly),
                         CaseName<ReadOnlyCase>);

// --- an input that vanishes between its check and its open ---

struct VanishCase {
  const char* id;
  const char* path;  // below the host's directory
  Left left[3];
};

const VanishCase kVanish[] = {
    {"Settings", "KARDUN.CFG", {kOld, kOld, kOld}},
    {"MaskList", "FREE.LST", {kOld, kOld, kOld}},
    {"TransferLog", "XFER.LOG", {kOld, kOld, kOld}},
    // DIR.IND is opened before any output is begun.
    {"DirIndex", "IDX/DIR.IND", {kOld, kOld, kOld}},
};

class SolbraneVanish : public testing::TestWithParam<VanishCase> {};

TEST_P(SolbraneVanish, StopsWithTheReportAndLeavesTheOtherFiles) {
  const VanishCase& c = GetParam();
  ScratchDir scratch;
  Files host = SmallHost();
  WriteHost(scratch.path, host);
  WriteOldOutputs(scratch.path);

  RunOptions options;
  options.preload = quorin_test::FaultShimPath();
  std::string path = c.path;
  options.env = {{"QUORIN_FAULT_VANISH", path.substr(path.rfind('/') + 1)},
                 {"QUORIN_FAULT_VANISH_AT", "1"}};
  RunResult r = Solbrane(scratch.path, options);
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;  // ENOENT
  ExpectIoReport(r, "Error 2 opening " + HostName(path) + ": ");
  EXPECT_FALSE(Exists(scratch / c.path));  // the fault did happen
  EXPECT_EQ(ReadBack(scratch.path, kInputs), InputsBut(host, c.path));
  ExpectOutputsLeft(scratch.path, c.left);
}

INSTANTIATE_TEST_SUITE_P(Faults, SolbraneVanish, testing::ValuesIn(kVanish), CaseName<VanishCase>);

// --- a DIR.IND cut short: only its whole records count ---

TEST(SolbraneFaults, CutIndexUsesItsWholeRecords) {
  struct Row {
    const char* name;
    size_t wholeRecords;
    size_t tailBytes;  // of the next record
  } rows[] = {
      {"shorter than a record", 0, 10},
      {"a stray tail after the last record", 4, 5},
      {"the last record cut", 3, 17},
  };
  std::vector<std::string> keys = kSmallKeys;
  keys.push_back("ZZZ      ZIP");
  std::string records = IndexRecords(keys);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t whole = row.wholeRecords * quorin::kDirIndexRecordSize;
    Files wholeHost = SmallHost();
    wholeHost["IDX/DIR.IND"] = records.substr(0, whole);
    Files expected = CleanOutputs(wholeHost);

    ScratchDir scratch;
    Files host = SmallHost();
    host["IDX/DIR.IND"] = records.substr(0, whole + row.tailBytes);
    WriteHost(scratch.path, host);
    RunResult r = Solbrane(scratch.path);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadBack(scratch.path, kOutputs), expected);
    EXPECT_EQ(ReadBack(scratch.path, kInputs), host);
  }
}

}  // namespace
