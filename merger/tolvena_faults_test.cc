// TOLVENA run as installed while the machine fails it: a small disk that
// fills up, a read-only disk, names taken by directories, files that vanish
// between the check and the open, outside programs killed by a signal. Each
// run must stop with a clear message and an error exit code, and every
// entry of the listing and of the uploads must still be in the listing, its
// backup, UPLOAD.DIR or UPLOAD.BAK, as the stage where the fault struck
// leaves them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_holders.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "tolvena_host.h"

namespace {

using namespace tolvena_test;
using quorin_test::FreeBytes;

struct Script {
  std::string name;
  std::string body;
};

enum class Disk { Plain, ReadOnly };

struct FaultCase {
  const char* name;
  std::string letter;              // settings line 81
  Disk disk;                       // plain, or a read-only tmpfs
  std::string directory;           // a name taken by a directory, "" none
  std::string vanish;              // a name deleted just before an open
  int vanishAt;                    // ... before its n-th open
  std::vector<Script> scripts;     // outside programs of the test's own
  int exitCode;                    // TOLVENA's exit code
  std::vector<std::string> shown;  // texts of the screen or standard error
  std::vector<Expect> files;       // what is left
  bool repeatable;                 // nothing changed: mended, a second run is a clean one
};

// The sorter and archivers as plain copies, for runs with the fault shim:
// the stand-ins would open the vanishing name themselves.
const Script kCopySorter = {"GOLMIRA2.COM", "cp \"$1\" \"$2\""};
const Script kEchoZip = {"PKZIP.EXE", "echo \"PKZIP $*\" > \"$1.ZIP\""};
const Script kKilled = {"", "kill -KILL $$"};

Script Named(const std::string& name, const Script& script) {
  return {name, script.body};
}

const FaultCase kCases[] = {
    {"read-only disk",
     "Z",
     Disk::ReadOnly,
     "",
     "",
     0,
     {},
     30,
     // The journal comes before the first change.
     {"Error 30 writing TOLVENA.JNL: Read-only file system"},
     {{"DIR", Holds::Old}, {"UPLOAD.DIR", Holds::Uploads}, {"UPLOAD.BAK", Holds::Absent}},
     false},
    {"UPLOAD.BAK a directory",
     "Z",
     Disk::Plain,
     "UPLOAD.BAK",
     "",
     0,
     {},
     21,
     {"Error 21 renaming UPLOAD.DIR to UPLOAD.BAK: Is a directory"},
     {{"DIR", Holds::Old}, {"UPLOAD.DIR", Holds::Uploads}, {"DIR.BAK", Holds::Absent}},
     true},
    {"backup name a directory",
     "Z",
     Disk::Plain,
     "DIR.BAK",
     "",
     0,
     {},
     21,
     {"Error 21 renaming DIR to DIR.BAK: Is a directory"},
     // The uploads got their name back.
     {{"DIR", Holds::Old}, {"UPLOAD.DIR", Holds::Uploads}, {"UPLOAD.BAK", Holds::Absent}},
     true},
    {"DIRTEMP.TMP a directory",
     "Z",
     Disk::Plain,
     "DIRTEMP.TMP",
     "",
     0,
     {},
     21,
     {"Error 21 ", "DIRTEMP.TMP: Is a directory"},
     // Sorted and archived, not refreshed.
     {{"DIR", Holds::Sorted},
      {"DIR.BAK", Holds::Merged},
      {"DIR.ZIP", Holds::Exists},
      {"UPLOAD.BAK", Holds::Uploads},
      {"UPLOAD.DIR", Holds::Absent}},
     false},
    {"archive name a directory",
     "Z",
     Disk::Plain,
     "DIR.ZIP",
     "",
     0,
     {},
     1,
     // The stand-in archiver fails on it.
     {"Compressing:Error 0 while spawning ", "/PKZIP.EXE!"},
     {{"DIR", Holds::Sorted}, {"DIR.BAK", Holds::Merged}, {"UPLOAD.BAK", Holds::Uploads}},
     false},
    {"uploads vanish before the merge opens them",
     "Z",
     Disk::Plain,
     "",
     // The first opens of UPLOAD.BAK are the check for a node writing a
     // leftover one and its delete.
     "UPLOAD.BAK",
     3,
     {kCopySorter, kEchoZip},
     2,
     {"Error 2 opening UPLOAD.BAK: No such file or directory"},
     {{"DIR", Holds::Old}, {"DIR.BAK", Holds::Absent}, {"UPLOAD.DIR", Holds::Absent}},
     false},
    {"new backup vanishes before the merge appends to it",
     "Z",
     Disk::Plain,
     "",
     // After the copy of the listing into it.
     "DIR.BAK.$$$",
     2,
     {kCopySorter, kEchoZip},
     2,
     {"Error 2 opening DIR.BAK.$$$: No such file or directory"},
     // No new, empty backup passes for the listing; the run is taken back.
     {{"DIR", Holds::Old},
      {"DIR.BAK", Holds::Absent},
      {"DIR.BAK.$$$", Holds::Absent},
      {"DIR.ZIP", Holds::Absent},
      {"UPLOAD.DIR", Holds::Uploads},
      {"UPLOAD.BAK", Holds::Absent}},
     false},
    {"sorted listing vanishes before the update pass opens it",
     "Z",
     Disk::Plain,
     "",
     // The first two opens of DIR are the checks for a node writing it.
     "DIR",
     3,
     {kCopySorter, kEchoZip},
     2,
     {"Error 2 opening DIR: No such file or directory"},
     {{"DIR", Holds::Absent},
      {"DIR.BAK", Holds::Merged},
      {"DIR.ZIP", Holds::Exists},
      {"DIRTEMP.TMP", Holds::Absent},
      {"UPLOAD.BAK", Holds::Uploads}},
     false},
    {"sorter killed",
     "Z",
     Disk::Plain,
     "",
     "",
     0,
     {Named("GOLMIRA2.COM", kKilled)},
     1,
     {"Sorting: Error 0 while spawning ", "/bin/GOLMIRA2.COM!"},
     {{"DIR", Holds::Old}, {"DIR.BAK", Holds::Merged}, {"UPLOAD.BAK", Holds::Uploads}},
     false},
    {"sorter killed after writing part of the listing",
     "Z",
     Disk::Plain,
     "",
     "",
     0,
     {{"GOLMIRA2.COM", "head -c 100 \"$1\" > \"$2\"\nkill -KILL $$"}},
     1,
     {"Sorting: Error 0 while spawning ", "/bin/GOLMIRA2.COM!"},
     // The cut listing is removed with the stop; the listing is untouched.
     {{"DIR", Holds::Old},
      {"DIRSORT.TMP", Holds::Absent},
      {"DIR.BAK", Holds::Merged},
      {"UPLOAD.BAK", Holds::Uploads}},
     false},
    {"zip archiver killed",
     "Z",
     Disk::Plain,
     "",
     "",
     0,
     {Named("PKZIP.EXE", kKilled)},
     1,
     {"Compressing:Error 0 while spawning ", "/bin/PKZIP.EXE!"},
     {{"DIR", Holds::Sorted},
      {"DIR.BAK", Holds::Merged},
      {"DIR.ZIP", Holds::Absent},
      {"UPLOAD.BAK", Holds::Uploads}},
     false},
    {"lzh archiver killed after writing part of the archive",
     "L",
     Disk::Plain,
     "",
     "",
     0,
     {{"LHA.EXE", "printf '-lh5-' > \"$2.LZH\"\nkill -KILL $$"}},
     1,
     {"Compressing:Error 0 while spawning ", "/bin/LHA.EXE!"},
     // The cut archive is removed with the stop.
     {{"DIR", Holds::Sorted},
      {"DIR.BAK", Holds::Merged},
      {"DIR.LZH", Holds::Absent},
      {"UPLOAD.BAK", Holds::Uploads}},
     false},
};

void RunCase(const FaultCase& c, Host& host, const std::string& uploads,
             const std::map<std::string, std::string>& env = {}) {
  std::string old = CrLf(kOldListing);
  Clean clean = CleanRun(c.letter, old, uploads);
  host.Populate(c.letter, old, uploads);
  for (const Script& script : c.scripts) host.Script(script.name, script.body);
  if (!c.directory.empty()) std::filesystem::create_directory(host.Path(c.directory));
  if (c.disk == Disk::ReadOnly) {
    ASSERT_TRUE(host.mount->MakeReadOnly()) << host.mount->error;
  }

  std::map<std::string, std::string> faultEnv = env;
  std::string preload;
  if (!c.vanish.empty()) {
    preload = quorin_test::FaultShimPath();
    ASSERT_FALSE(preload.empty());
    faultEnv["QUORIN_FAULT_VANISH"] = c.vanish;
    faultEnv["QUORIN_FAULT_VANISH_AT"] = std::to_string(c.vanishAt);
  }
  RunResult run = host.Run(faultEnv, preload);
  EXPECT_FALSE(run.timedOut) << c.name;
  EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.out << run.err;
  std::string shown = ScreenText(run.out) + "\n" + run.err;
  for (const std::string& text : c.shown) {
    EXPECT_NE(shown.find(text), std::string::npos) << c.name << ": " << text << "\n" << shown;
  }
  for (const Expect& expect : c.files) CheckFile(host, expect, old, uploads, clean, c.name);
  CheckNothingLost(host, old, uploads, c.vanish == "DIR.BAK", c.vanish == "UPLOAD.BAK", c.name);

  if (c.repeatable) {
    // The fault mended, a second run is a clean one.
    std::filesystem::remove(host.Path(c.directory));
    RunResult again = host.Run();
    EXPECT_EQ(again.exitCode, 0) << c.name << "\n" << again.out << again.err;
    EXPECT_EQ(ReadFile(host.Path("DIR")), clean.refreshed) << c.name;
    EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), clean.merged) << c.name;
  }
}

TEST(TolvenaFaults, EachStopKeepsEveryEntry) {
  for (const FaultCase& c : kCases) {
    Host host(c.disk == Disk::ReadOnly ? 1 << 20 : 0);
    std::string why;
    if (!host.Ready(why)) GTEST_SKIP() << why;
    RunCase(c, host, CrLf(kUploads));
  }
}

constexpr uint64_t kPage = 4096;

uint64_t Pages(uint64_t bytes) {
  return (bytes + kPage - 1) / kPage * kPage;
}

// The uploads of the fixtures below: tabs grow eightfold in the merge, so
// the merge writes far more than the uploads' size.
std::string TabbedUploads() {
  std::vector<std::string> uploads;
  for (int i = 0; i < 120; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, "T%07d TXT      10 03-03-92 EF Bob", i);
    uploads.push_back(key);
    uploads.push_back(kNine + "\tw\tw\tw\tw\tw\tw\tw\tw\tw\tw");
  }
  return CrLf(uploads);
}

// Fills the host's disk until exactly `left` bytes (whole pages) are free.
void LeaveFree(const Host& host, uint64_t left) {
  uint64_t free = FreeBytes(host.dir);
  ASSERT_GE(free, left);
  WriteFile(host.Path("FILLER"), std::string(free - left, '\0'));
  ASSERT_EQ(FreeBytes(host.dir), left);
}

TEST(TolvenaFaults, DiskFillsDuringTheMerge) {
  // Another program fills the disk after the free-space check, while the
  // run renames the uploads: the merge runs out of room.
  std::string uploadText = TabbedUploads();
  std::string old = CrLf(kOldListing);
  Clean clean = CleanRun("Z", old, uploadText);

  Host host(256 * 1024);
  std::string why;
  if (!host.Ready(why)) GTEST_SKIP() << why;
  host.Populate("Z", old, uploadText);
  quorin_test::ShimHold hold;
  RunResult run;
  std::thread tolvena(
      [&] { run = host.Run(hold.Env("rename", "UPLOAD.BAK"), quorin_test::FaultShimPath()); });
  bool held = hold.WaitHeld();
  if (held) LeaveFree(host, 0);
  hold.Go();
  tolvena.join();
  ASSERT_TRUE(held);

  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 28) << run.out << run.err;
  std::string shown = ScreenText(run.out) + "\n" + run.err;
  EXPECT_NE(shown.find("Error 28 writing DIR.BAK.$$$: No space left on device"), std::string::npos)
      << shown;
  // The cut merge is taken back: the listing untouched, the uploads with
  // their name again, no part of a backup.
  for (const Expect& expect : std::vector<Expect>{{"DIR", Holds::Old},
                                                  {"UPLOAD.DIR", Holds::Uploads},
                                                  {"UPLOAD.BAK", Holds::Absent},
                                                  {"DIR.BAK", Holds::Absent},
                                                  {"DIR.BAK.$$$", Holds::Absent},
                                                  {"TOLVENA.JNL", Holds::Absent}}) {
    CheckFile(host, expect, old, uploadText, clean, "merge");
  }
  CheckNothingLost(host, old, uploadText, false, false, "merge");
}

// 1,234,567 as the messages show it.
std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Every entry of the host directory itself.
quorin_test::HostFiles Snapshot(const Host& host) {
  quorin_test::SnapshotOptions options;
  options.recursive = false;
  return quorin_test::ReadHost(host.dir, options);
}

// The free-space check counts the most the run takes at once: with the room
// that the check counted before (twice the listing, the uploads and 2,048
// bytes) the run stopped later for lack of it; now the check refuses it
// with nothing changed, and with the room it asks for the run completes.
TEST(TolvenaFaults, FirstCheckCountsTheWholeRun) {
  std::vector<std::string> big = kOldListing;
  for (int i = 0; i < 2000; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "B%07d TXT    1234  1-01-90 AB Somebody uploaded this", i);
    big.push_back(line);
  }
  struct Case {
    const char* name;
    std::string listing, uploads;
  } cases[] = {
      // It used to stop writing DIR.BAK, the merge
      {"tabs grow in the merge", CrLf(kOldListing), TabbedUploads()},
      // and at DIRTEMP.TMP, the update pass.
      {"a big listing", CrLf(big), CrLf(kUploads)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean clean = CleanRun("Z", c.listing, c.uploads);
    // The new backup, the sorted listing, the archive and DIRTEMP.TMP, and
    // the journal with the one it replaces.
    uint64_t needed = 4 * Pages(clean.merged.size()) + 2 * kPage + 2048;
    uint64_t before = 2 * c.listing.size() + c.uploads.size() + 2048;
    ASSERT_LT(Pages(before), needed);

    Host host(1 << 20);
    std::string why;
    if (!host.Ready(why)) GTEST_SKIP() << why;
    host.Populate("Z", c.listing, c.uploads);
    LeaveFree(host, Pages(before));
    quorin_test::HostFiles files = Snapshot(host);
    RunResult run = host.Run();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    std::vector<std::string> screen = quorin_test::LastScreen(run.out);
    EXPECT_EQ(screen[12], "You don't have enough free space on disk to proceed with TOLVENA!");
    EXPECT_EQ(screen[14], "At least " + Grouped(needed) + " bytes are needed.");
    EXPECT_NE(run.err.find("At least"), std::string::npos) << run.err;
    EXPECT_TRUE(quorin_test::SameHost(Snapshot(host), files));

    // Just the room asked for (whole pages): the run goes through.
    std::filesystem::remove(host.Path("FILLER"));
    LeaveFree(host, Pages(needed));
    RunResult enough = host.Run();
    EXPECT_EQ(enough.exitCode, 0) << enough.out << enough.err;
    EXPECT_EQ(ReadFile(host.Path("DIR")), clean.refreshed);
    EXPECT_EQ(ReadFile(host.Path("DIR.BAK")), clean.merged);
  }
}

TEST(TolvenaFaults, DiskFillsDuringTheUpdatePass) {
  // A sorter that ends its lines with CR alone: the update pass writes CR
  // LF, one byte a line more than the sorted size that the check counts.
  // The archiver then fills the disk up to what the check wants.
  std::vector<std::string> uploads = {"MANY     TXT      10 03-03-92 EF Bob"};
  for (int i = 0; i < 7000; ++i) uploads.push_back(kNine + "line " + std::to_string(i));
  std::string uploadText = CrLf(uploads);
  std::string old = CrLf(kOldListing);
  Clean clean = CleanRun("Z", old, uploadText);

  Host host(1 << 20);
  std::string why;
  if (!host.Ready(why)) GTEST_SKIP() << why;
  host.Populate("Z", old, uploadText);
  host.Script("GOLMIRA2.COM", "tr -d '\\n' < \"$1\" > \"$2\"");
  host.Script("PKZIP.EXE",
              "echo \"PKZIP $*\" > \"$1.ZIP\"\n"
              "keep=$(( ( $(stat -c %s \"$1\") + 2048 + 4095 ) / 4096 * 4096 ))\n"
              "free=$(( $(stat -f -c '%a * %S' .) ))\n"
              "head -c $(( free - keep )) /dev/zero > FILLER");

  RunResult run = host.Run();
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 28) << run.out << run.err;
  std::string shown = ScreenText(run.out) + "\n" + run.err;
  EXPECT_NE(shown.find("Updating: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Error 28 writing DIRTEMP.TMP: No space left on device"), std::string::npos)
      << shown;
  for (const Expect& expect : std::vector<Expect>{{"DIR", Holds::MergedCrOnly},
                                                  {"DIR.BAK", Holds::Merged},
                                                  {"DIR.ZIP", Holds::Exists},
                                                  {"DIRTEMP.TMP", Holds::Absent},
                                                  {"UPLOAD.BAK", Holds::Uploads}}) {
    CheckFile(host, expect, old, uploadText, clean, "update pass");
  }
  CheckNothingLost(host, old, uploadText, false, false, "update pass");
}

}  // namespace
