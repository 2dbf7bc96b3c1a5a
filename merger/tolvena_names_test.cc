// TOLVENA run as installed on a copy of the sample host whose names or
// inputs would cost it entries: two names of the run that are one file
// (through settings line 145, a hard link or a symbolic link), an upload
// listing or listing that is no regular file it can read, or that is a
// symbolic link. Each run must stop at once, before it changes anything,
// with its message on the screen and on standard error and exit code 1:
// every file of the host is as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_snapshot.h"

namespace {

namespace fs = std::filesystem;
using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// A run that would wait for ever fails on this limit.
constexpr int kTimeLimitSeconds = 20;

// A fresh copy of the sample host, the stand-ins of the outside programs
// on PATH.
struct SampleHost {
  ScratchDir scratch;
  std::string dir = scratch / "host";

  SampleHost() {
    fs::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", dir, fs::copy_options::recursive);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // Settings line 145 names the listing, which the host's DIR becomes.
  void NameListing(const std::string& name) const {
    std::vector<std::string> lines = quorin_test::SplitCrLf(ReadFile(Path("KARDUN.CFG")));
    lines.at(144) = name;
    WriteFile(Path("KARDUN.CFG"), quorin_test::CrLf(lines));
    if (name != "KARDUN.CFG") fs::rename(Path("DIR"), Path(name));
  }

  // The file of that name replaced by a FIFO, a directory or a link.
  void MakeFifo(const std::string& name) const {
    fs::remove(Path(name));
    ASSERT_EQ(mkfifo(Path(name).c_str(), 0644), 0);
  }
  void MakeDirectory(const std::string& name) const {
    fs::remove(Path(name));
    fs::create_directory(Path(name));
  }
  void MakeLink(const std::string& name, const std::string& target) const {
    fs::remove(Path(name));
    fs::create_symlink(target, Path(name));
  }
  // The file moved to LISTINGS/ and a symbolic link to it in its place.
  void LinkToMoved(const std::string& name) const {
    fs::create_directory(Path("LISTINGS"));
    fs::rename(Path(name), Path("LISTINGS/" + name));
    fs::create_symlink("LISTINGS/" + name, Path(name));
  }

  RunResult Run(const std::map<std::string, std::string>& env, bool shim) const {
    RunOptions options;
    options.directory = dir;
    options.env = env;
    options.env["PATH"] = quorin_test::StagePath("libexec/quorin") + ":/usr/bin:/bin";
    options.fakeTime = "2026-12-21 10:00:00";
    options.timeoutSeconds = kTimeLimitSeconds;
    if (shim) options.preload = quorin_test::FaultShimPath();
    return quorin_test::Run(quorin_test::StagePath("bin/tolvena"), {}, options);
  }
};

// The whole last screen as one text, rows padded to 80 columns.
std::string ScreenText(const std::string& out) {
  std::string text;
  for (const std::string& row : quorin_test::LastScreen(out))
    text += row + std::string(row.size() < 80 ? 80 - row.size() : 0, ' ');
  return text;
}

struct Case {
  std::string name;
  std::function<void(const SampleHost&)> prepare;
  std::vector<std::string> shown;  // on the screen and on standard error
  std::string denied = "";         // a file the run may not read
};

void RunCase(const Case& c) {
  SCOPED_TRACE(c.name);
  SampleHost host;
  c.prepare(host);
  std::map<std::string, std::string> env;
  bool shim = false;
  if (!c.denied.empty()) {
    if (geteuid() == 0) {
      // Root reads any file: the shim refuses the open as the system
      // refuses it to the host's user.
      env["QUORIN_FAULT_DENY"] = c.denied;
      shim = true;
    } else {
      ASSERT_EQ(chmod(host.Path(c.denied).c_str(), 0), 0);
    }
  }
  quorin_test::HostFiles before = quorin_test::ReadHost(host.dir);
  RunResult run = host.Run(env, shim);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  std::string screen = ScreenText(run.out);
  for (const std::string& text : c.shown) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << run.out;
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
  // Names each entry that was added, removed or changed.
  EXPECT_TRUE(quorin_test::SameHost(quorin_test::ReadHost(host.dir), before));
}

TEST(TolvenaNames, TwoNamesOfOneFileStopTheRunBeforeAnythingChanges) {
  const Case cases[] = {
      {"listing named UPLOAD: its backup is UPLOAD.BAK",
       [](const SampleHost& h) { h.NameListing("UPLOAD"); },
       {"Line 145 of KARDUN.CFG names the listing UPLOAD,",
        "but TOLVENA needs the name UPLOAD.BAK for a file of its own!",
        "Use another base name of at most 8 characters."}},
      {"listing named upload, in lower case",
       [](const SampleHost& h) { h.NameListing("upload"); },
       {"Line 145 of KARDUN.CFG names the listing upload,",
        "but TOLVENA needs the name UPLOAD.BAK for a file of its own!"}},
      {"listing named DIRTEMP.TMP",
       [](const SampleHost& h) { h.NameListing("DIRTEMP.TMP"); },
       {"Line 145 of KARDUN.CFG names the listing DIRTEMP.TMP,",
        "but TOLVENA needs the name DIRTEMP.TMP for a file of its own!",
        "Use a base name of at most 8 characters."}},
      {"listing named KARDUN.CFG",
       [](const SampleHost& h) { h.NameListing("KARDUN.CFG"); },
       {"but TOLVENA needs the name KARDUN.CFG for a file of its own!"}},
      {"backup a hard link to the listing",
       [](const SampleHost& h) { fs::create_hard_link(h.Path("DIR"), h.Path("DIR.BAK")); },
       {"I can't use DIR.BAK!  It is the same file as DIR."}},
      {"UPLOAD.BAK a hard link to UPLOAD.DIR",
       [](const SampleHost& h) {
         fs::create_hard_link(h.Path("UPLOAD.DIR"), h.Path("UPLOAD.BAK"));
       },
       {"I can't use UPLOAD.BAK!  It is the same file as UPLOAD.DIR."}},
      {"UPLOAD.BAK a symbolic link to the settings",
       [](const SampleHost& h) { h.MakeLink("UPLOAD.BAK", "KARDUN.CFG"); },
       {"I can't use UPLOAD.BAK!  It is the same file as KARDUN.CFG."}},
      {"DIRTEMP.TMP a symbolic link to the listing",
       [](const SampleHost& h) { h.MakeLink("DIRTEMP.TMP", "DIR"); },
       {"I can't use DIR!  It is the same file as DIRTEMP.TMP."}},
      {"archive a symbolic link to an old backup",
       [](const SampleHost& h) {
         WriteFile(h.Path("DIR.BAK"), "old backup\r\n");
         h.MakeLink("DIR.ZIP", "DIR.BAK");
       },
       {"I can't use DIR.ZIP!  It is the same file as DIR.BAK."}},
      {"DIRTEMP.TMP a symbolic link to the backup the run makes",
       [](const SampleHost& h) { h.MakeLink("DIRTEMP.TMP", "DIR.BAK"); },
       {"I can't use DIR.BAK!  It is the same file as DIRTEMP.TMP."}},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(TolvenaNames, AnInputThatIsNoReadableFileStopsTheRunAtOnce) {
  std::vector<Case> cases;
  for (std::string name : {"UPLOAD.DIR", "DIR"}) {
    std::string file = "File " + name;
    cases.push_back({name + ": "
                            "a FIFO",
                     [name](const SampleHost& h) { h.MakeFifo(name); },
                     {file + " is a FIFO, not a regular file!  TOLVENA terminated."}});
    cases.push_back({name + ": "
                            "/dev/zero",
                     [name](const SampleHost& h) { h.MakeLink(name, "/dev/zero"); },
                     {file + " is a device, not a regular file!  TOLVENA terminated."}});
    cases.push_back({name + ": "
                            "a directory",
                     [name](const SampleHost& h) { h.MakeDirectory(name); },
                     {file + " is a directory, not a regular file!  TOLVENA terminated."}});
    cases.push_back({name + ": "
                            "unreadable",
                     [](const SampleHost&) {},
                     {file + " can't be read: Permission denied!  TOLVENA terminated."},
                     name});
    // The run renames its inputs and the outside programs take the names:
    // through a link the uploads would go into the link's target while the
    // backup is only a link to it.
    cases.push_back({name + ": "
                            "a symbolic link",
                     [name](const SampleHost& h) { h.LinkToMoved(name); },
                     {file + " is a symbolic link, not the file itself!  TOLVENA terminated."}});
  }
  for (const Case& c : cases) RunCase(c);
}

}  // namespace
