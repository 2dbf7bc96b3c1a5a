// The scratch host of TOLVENA's end-to-end tests: its settings, the listing
// and the uploads, its outside programs, what a clean run leaves for them,
// and the checks that no line of the listing and no upload entry was lost.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_snapshot.h"

namespace tolvena_test {

using quorin_test::CrLf;
using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::TmpfsMount;
using quorin_test::WriteFile;

const std::string kFakeTime = "2026-12-21 10:00:00";
const std::string kNine(9, ' ');

const std::vector<std::string> kOldListing = {
    "Filespec Ext # Bytes Upl Date CA Uploader",
    "-------- --- ------- -------- -- ----------------------------------------------",
    "\x01" + std::string(20, ' ') + " 1-01-90",
    "AAA      TXT     100  1-01-90 AB Alice",
    "DIR                0  1-01-90 AB Sysop",
    "         The file listing itself",
    "DIR      ZIP       0  1-01-90 AB Sysop",
    "DIR      LZH       0  1-01-90 AB Sysop",
    "ZZZ      TXT     300  1-01-90 AB Zed",
};

// Tidy already, so that with stamping off ("N") the merge copies them as
// they are and every entry can be looked for line by line.
const std::vector<std::string> kUploads = {
    "NEW      ZIP    2000 02-02-91 CD Ann",
    kNine + "A new program.  With two lines",
    kNine + "of description",
    "BARE     TXT      10 03-03-92 EF Bob",
    "MID      ARC      20 04-04-93 GH Cy",
    kNine + "In the middle",
};

// The lines of a text that ends its lines with CR, with or without LF.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      line += text[i];
      continue;
    }
    lines.push_back(line);
    line.clear();
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The entries of a listing text: each entry line with its description lines.
inline std::vector<std::vector<std::string>> Entries(const std::string& text) {
  std::vector<std::vector<std::string>> entries;
  for (const std::string& line : Lines(text)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      entries.push_back({line});
    } else if (!entries.empty()) {
      entries.back().push_back(line);
    }
  }
  return entries;
}

inline bool HoldsEntry(const std::vector<std::string>& lines,
                       const std::vector<std::string>& entry) {
  for (size_t i = 0; i + entry.size() <= lines.size(); ++i) {
    if (std::equal(entry.begin(), entry.end(), lines.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

// The whole screen as one text, rows padded to 80 columns, so a message
// that wraps at column 80 reads as one.
inline std::string ScreenText(const std::string& out) {
  std::string text;
  for (const std::string& row : quorin_test::LastScreen(out))
    text += row + std::string(row.size() < 80 ? 80 - row.size() : 0, ' ');
  return text;
}

// How a run is made beyond its arguments.
struct RunSetup {
  std::map<std::string, std::string> env;
  std::string preload;
  std::string path;  // first on PATH in place of bin/ (and the stand-ins)
  std::string fakeTime = kFakeTime;
  int limitFileSize = -1;
};

// The outside programs as fakes of bin/ alone, the stand-ins not on PATH:
// the sorter copies, the archives hold the archiver's arguments.
struct Fakes {
  std::string letter = "Z";  // settings line 81
  std::string listing;       // settings line 145
};

// A host directory (plain, or on a tmpfs of its own) with KARDUN.CFG, the
// listing and the uploads; outside programs are the installed stand-ins
// unless a script of the test's own comes first on PATH, or fakes of bin/.
struct Host {
  ScratchDir scratch;
  std::string bin = scratch / "bin";
  std::string dir;
  std::unique_ptr<TmpfsMount> mount;
  bool standIns = true;  // the installed stand-ins after bin/ on PATH

  // disk: 0 for a plain directory, else the size of a tmpfs.
  explicit Host(size_t disk = 0) {
    std::filesystem::create_directory(bin);
    if (disk == 0) {
      dir = scratch / "host";
      std::filesystem::create_directory(dir);
    } else {
      mount = std::make_unique<TmpfsMount>(scratch / "disk", disk);
      dir = mount->path;
    }
  }
  explicit Host(const Fakes& fakes) : Host() {
    standIns = false;
    Settings(fakes.letter, fakes.listing);
    Script("GOLMIRA2.COM", "cp \"$1\" \"$2\"");
    Script("PKZIP.EXE", "echo \"PKZIP $*\" > \"$1.ZIP\"");
    Script("LHA.EXE", "echo \"LHA $*\" > \"$2.LZH\"");
  }
  bool Ready(std::string& why) const {
    if (mount && !mount->mounted) why = mount->error;
    return !mount || mount->mounted;
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // KARDUN.CFG of `count` lines.
  void Settings(const std::string& letter, const std::string& listing, int count = 145) const {
    quorin_test::WriteSettingsFile(Path("KARDUN.CFG"),
                                   {{14, "7"},
                                    {15, "1"},
                                    {46, "6"},
                                    {47, "7"},
                                    {81, letter},
                                    {111, "C:\\SWAP"},
                                    {116, "4"},
                                    {117, "14"},
                                    {145, listing}},
                                   count);
  }
  void Populate(const std::string& letter, const std::string& listing,
                const std::string& uploads) const {
    Settings(letter, "");
    WriteFile(Path("DIR"), listing);
    WriteFile(Path("UPLOAD.DIR"), uploads);
  }
  void Script(const std::string& name, const std::string& body) const {
    quorin_test::WriteExecutable(bin + "/" + name, "#!/bin/sh\n" + body + "\n");
  }
  RunResult Launch(const std::vector<std::string>& args, const RunSetup& setup = {}) const {
    RunOptions options;
    options.directory = dir;
    options.env = setup.env;
    std::string first = setup.path;
    if (first.empty())
      first = standIns ? bin + ":" + quorin_test::StagePath("libexec/quorin") : bin;
    options.env["PATH"] = first + ":/usr/bin:/bin";
    options.fakeTime = setup.fakeTime;
    options.preload = setup.preload;
    options.limitFileSize = setup.limitFileSize;
    options.timeoutSeconds = 60;
    return quorin_test::Run(quorin_test::StagePath("bin/tolvena"), args, options);
  }
  // Stamping off: the merged entry lines are the uploaded ones.
  RunResult Run(const std::map<std::string, std::string>& env = {},
                const std::string& preload = "") const {
    RunSetup setup;
    setup.env = env;
    setup.preload = preload;
    return Launch({"N"}, setup);
  }
};

// Every regular file of the host directory itself, by name; a large one as
// its size alone.
inline quorin_test::HostFiles TopFiles(const Host& host) {
  quorin_test::SnapshotOptions options;
  options.recursive = false;
  options.filesOnly = true;
  options.bytesUpTo = (1u << 20) - 1;
  options.digestLarge = false;
  return quorin_test::ReadHost(host.dir, options);
}

// What a clean run leaves for the same inputs, with the stand-ins.
struct Clean {
  std::string merged;     // the backup: old listing and the merged entries
  std::string sorted;     // the stand-in sorter's output of it
  std::string refreshed;  // the listing at the end
};

inline Clean CleanRun(const std::string& letter, const std::string& listing,
                      const std::string& uploads) {
  Host host;
  host.Populate(letter, listing, uploads);
  RunResult run = host.Run();
  EXPECT_EQ(run.exitCode, 0) << "clean run\n" << run.out << run.err;
  Clean clean{ReadFile(host.Path("DIR.BAK")), "", ReadFile(host.Path("DIR"))};
  RunOptions options;
  options.directory = host.dir;
  options.timeoutSeconds = 60;
  RunResult sort = quorin_test::Run(quorin_test::StagePath("libexec/quorin/GOLMIRA2.COM"),
                                    {"DIR.BAK", "SORTED"}, options);
  EXPECT_EQ(sort.exitCode, 0) << sort.err;
  clean.sorted = ReadFile(host.Path("SORTED"));
  return clean;
}

// What a file holds after the fault.
enum class Holds {
  Absent,
  Old,           // the listing as it was
  Uploads,       // the uploads as they were
  Merged,        // the clean run's backup
  MergedCrOnly,  // it with its LFs taken out
  Sorted,        // the sorter's output of it
  Exists,        // something (the archive)
};

struct Expect {
  std::string file;
  Holds holds;
};

inline void CheckFile(const Host& host, const Expect& expect, const std::string& old,
                      const std::string& uploads, const Clean& clean, const std::string& name) {
  std::string path = host.Path(expect.file);
  std::string text = ReadFile(path);
  SCOPED_TRACE(name + ": " + expect.file);
  switch (expect.holds) {
    case Holds::Absent:
      EXPECT_FALSE(Exists(path));
      break;
    case Holds::Old:
      EXPECT_EQ(text, old);
      break;
    case Holds::Uploads:
      EXPECT_EQ(text, uploads);
      break;
    case Holds::Merged:
      EXPECT_EQ(text, clean.merged);
      break;
    case Holds::MergedCrOnly: {
      std::string crOnly;
      for (char c : clean.merged)
        if (c != '\n') crOnly += c;
      EXPECT_EQ(text, crOnly);
      break;
    }
    case Holds::Sorted:
      EXPECT_EQ(text, clean.sorted);
      break;
    case Holds::Exists:
      EXPECT_TRUE(std::filesystem::is_regular_file(path));
      break;
  }
}

// Nothing lost: every line of the old listing is in the listing or its
// backup, every upload entry with its description lines in one of the
// listing, the backup, UPLOAD.DIR and UPLOAD.BAK. What the fault itself
// deleted is not looked for.
inline void CheckNothingLost(const Host& host, const std::string& old, const std::string& uploads,
                             bool listingDeleted, bool uploadsDeleted, const std::string& name) {
  SCOPED_TRACE(name);
  std::vector<std::string> listings = Lines(ReadFile(host.Path("DIR")));
  std::vector<std::string> backup = Lines(ReadFile(host.Path("DIR.BAK")));
  if (!listingDeleted) {
    for (const std::string& line : Lines(old)) {
      EXPECT_TRUE(HoldsEntry(listings, {line}) || HoldsEntry(backup, {line})) << line;
    }
  }
  if (!uploadsDeleted) {
    std::vector<std::vector<std::string>> places = {listings, backup,
                                                    Lines(ReadFile(host.Path("UPLOAD.DIR"))),
                                                    Lines(ReadFile(host.Path("UPLOAD.BAK")))};
    for (const std::vector<std::string>& entry : Entries(uploads)) {
      bool found = false;
      for (const std::vector<std::string>& place : places)
        found = found || HoldsEntry(place, entry);
      EXPECT_TRUE(found) << entry[0];
    }
  }
}

}  // namespace tolvena_test
