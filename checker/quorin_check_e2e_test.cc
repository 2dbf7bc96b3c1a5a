// quorin-check as installed, on copies of the sample host: silent on the
// host as it is, and each setup fault a sysop meets in the first week found
// as exactly one problem with its fix.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using namespace quorin_test;
namespace fs = std::filesystem;

// The target does not exist before the copy, so host becomes the copy itself and KARDUN.CFG lands
// directly in it. Each call needs a scratch directory of its own; the sample tree stays as it is
// whatever a test does to the copy.
std::string CopyHost(const ScratchDir& scratch) {
  std::string host = scratch / "host";
  fs::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host, fs::copy_options::recursive);
  return host;
}

const std::string kPath = StagePath("libexec/quorin") + ":/usr/bin:/bin";

// The program takes the host from its working directory, so host is given as the directory of the
// run and not as an argument. PATH is set as well, since the search for the outside programs
// depends on it.
RunResult Check(const std::string& host, const std::string& path = kPath,
                const std::vector<std::string>& args = {}) {
  RunOptions options;
  options.directory = host;
  options.env["PATH"] = path;
  return Run(StagePath("bin/quorin-check"), args, options);
}

// Counts lines from 1, as the settings table does: number 28 changes index 27. at() throws for a
// number outside the file, 0 included. The file is written back whole with CR LF, so the other
// lines keep their numbers.
void SetSettingsLine(const std::string& host, int number, const std::string& text) {
  std::vector<std::string> lines = SplitCrLf(ReadFile(host + "/KARDUN.CFG"));
  lines.at(static_cast<size_t>(number - 1)) = text;
  WriteFile(host + "/KARDUN.CFG", CrLf(lines));
}

// Takes the text up to each LF and drops a rest that has none: "a", LF, "b" gives "a" alone. A
// message printed without its line end is therefore not counted as a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(QuorinCheck, SaysNothingIsWrongOnTheSampleHost) {
  ScratchDir scratch;
  std::string host = CopyHost(scratch);
  RunResult run = Check(host);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> out = Lines(run.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "Nothing wrong found.");
  // Every line the suite reads, with its value; the paths resolved.
  for (const char* line :
       {"line 2    'RANDALL'", "line 14   '11' = 11 (light cyan)", "line 28   (empty)",
        "line 30   'BACKUP\\'", "line 81   'Z'", "line 145  'DIR'"}) {
    EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.out;
  }
  for (const std::string& path :
       {host + "/BACKUP/CALLERS.BAK", host + "/INDEX/DIR.IND", host + "/TEXT/FREEFILE.LST",
        StagePath("libexec/quorin/GOLMIRA2.COM")}) {
    // The blank before and the colon after make the resolved path stand whole, so a longer path
    // that merely contains it does not pass.
    EXPECT_NE(run.out.find(" " + path + ": "), std::string::npos) << path << "\n" << run.out;
  }
  // Nothing changed, nothing created.
  EXPECT_FALSE(Exists(host + "/STATGRAF.DAT"));
  EXPECT_FALSE(Exists(host + "/KV_UNK.LST"));
}

// The run on a host the preparation has changed: exactly one problem, whose
// verdict line holds each of the words.
void ExpectOneProblem(
    const char* name,
    const std::function<void(const std::string& host, std::string& path)>& prepare,
    const std::vector<std::string>& words) {
  ScratchDir scratch;
  std::string host = CopyHost(scratch);
  std::string path = kPath;
  // path is a local copy of kPath handed over by reference, so a preparation can change the files
  // of the host, the PATH of the run, or both.
  prepare(host, path);
  RunResult run = Check(host, path);
  EXPECT_EQ(run.exitCode, 1) << name;
  std::vector<std::string> problems = Lines(run.err);
  // The count is asserted because problems[0] is read below. A failure leaves this helper only, so
  // the caller's next fault is still tried.
  ASSERT_EQ(problems.size(), 1u) << name << ":\n" << run.err;
  EXPECT_EQ(problems[0].rfind("quorin-check: ", 0), 0u) << problems[0];
  for (const std::string& word : words) {
    EXPECT_NE(problems[0].find(word), std::string::npos) << name << ": no \"" << word << "\" in\n"
                                                         << problems[0];
  }
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(Lines(run.out).back(), "1 problem found (on standard error, each with its fix).");
}

TEST(QuorinCheck, FindsEachSettingsFaultWithItsFix) {
  ExpectOneProblem(
      "line 28 names a missing directory",
      [](const std::string& host, std::string&) { SetSettingsLine(host, 28, "NOLOGS\\"); },
      {"line 28: ", "/NOLOGS", "does not exist", "Fix: create it"});
  // A prefix is joined to a file name as it stands. Without the separator, BACKUP and a name
  // beginning with CALLERS run together into BACKUPCALLERS, which the verdict has to show.
  ExpectOneProblem(
      "line 30 lacks its ending separator",
      [](const std::string& host, std::string&) { SetSettingsLine(host, 30, "BACKUP"); },
      {"line 30: 'BACKUP' does not end in \"\\\"", "BACKUPCALLERS", "Fix: write 'BACKUP\\'"});
  ExpectOneProblem(
      "a drive letter on line 32",
      [](const std::string& host, std::string&) { SetSettingsLine(host, 32, "C:\\QUORIN\\"); },
      {"line 32: 'C:\\QUORIN\\' begins with a drive letter", "Fix: "});
}

TEST(QuorinCheck, FindsAnOutsideProgramMissingFromPath) {
  ExpectOneProblem("GOLMIRA2.COM not on PATH",
                   [](const std::string& host, std::string& path) {
                     // The other stand-ins where PATH finds them.
                     std::string some = host + "/../some-stand-ins";
                     fs::create_directory(some);
                     for (const char* program : {"PKZIP.EXE", "LIST.COM"}) {
                       fs::create_symlink(StagePath("libexec/quorin/") + program,
                                          some + "/" + program);
                     }
                     path = some + ":/usr/bin:/bin";
                   },
                   {"GOLMIRA2.COM: not found", "TOLVENA stops with \"File ... wasn't found!\"",
                    "Fix: export PATH=" + StagePath("libexec/quorin") + ":$PATH"});
}

// Giving the host to another user takes root.
TEST(QuorinCheck, FindsAHostFileOwnedByRootInSomeoneElsesHost) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the host to another user";
  ExpectOneProblem("a host file owned by root",
                   [](const std::string& host, std::string&) {
                     // nobody's host with root's CALLERS, as a run by hand as root leaves it.
                     for (const fs::directory_entry& e : fs::recursive_directory_iterator(host)) {
                       // lchown changes a link itself and not the file it points to. A failed
                       // assertion here ends the lambda, not the test.
                       ASSERT_EQ(lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
                     }
                     // The iterator yields what lies in host but not host itself, whose owner is
                     // the one the check compares with. CALLERS goes back to root last, since the
                     // loop would give it away again.
                     ASSERT_EQ(lchown(host.c_str(), 65534, 65534), 0);
                     ASSERT_EQ(lchown((host + "/CALLERS").c_str(), 0, 0), 0);
                   },
                   {"line 70: ", "/CALLERS is owned by root, not by ",
                    "the host's owner, who cannot write it", "Fix: chown "});
}

TEST(QuorinCheck, OutsideAHostDirectoryAndItsCommandLine) {
  ScratchDir scratch;
  RunResult run = Check(scratch.path);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("there is no KARDUN.CFG in " + scratch.path), std::string::npos)
      << run.err;

  run = Check(scratch.path, kPath, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("Usage: quorin-check\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
  // A plain word is refused just as an unknown option is, because the working directory alone
  // chooses the host. The message has to repeat the refused word, and no report may appear on
  // standard output.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--dry-run"}, {"/srv/quorin"}}) {
    run = Check(scratch.path, kPath, args);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(args[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"quorin-check --help\" shows the usage."), std::string::npos);
  }
}

}  // namespace
