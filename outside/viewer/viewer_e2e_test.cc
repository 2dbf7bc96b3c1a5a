// LIST.COM run as installed: the converted text on a pipe, and on a terminal
// the pager it starts, the text the pager gets and the pager's exit code.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "host_fixture.h"
#include "pty_run.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::RunOptions;
using quorin_test::RunResult;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// Bytes B0, DB, 82 and E9 are a shade, a full block, e acute and Theta in code page 437. The word
// "after" stands in a literal of its own because its first letters are hex digits and would extend
// the \x1A escape; as text behind byte 26 it must not be shown.
const std::string kHostText =
    "WARNING!  Line #4 ...\r\n\xB0\xDB \x82t\xE9\r\n\r\nend\r\n\x1A"
    "after";
const std::string kShown = "WARNING!  Line #4 ...\n\u2591\u2588 \u00E9t\u0398\n\nend\n";

std::string Viewer() {
  return quorin_test::StagePath("libexec/quorin/LIST.COM");
}

// A pager that keeps its arguments and what it was given, then exits 5.
std::string MakePager(const ScratchDir& dir, const std::string& name) {
  std::string path = dir / name;
  // printf puts a bar after each argument, so -R and +G give "-R|+G|", and with no arguments it
  // still prints one "|". cat reads until the viewer closes the pipe, and 5 differs from the 0 and
  // 1 the viewer returns by itself.
  WriteFile(path, "#!/bin/sh\nprintf '%s|' \"$@\" > pager-args\ncat > pager-input\nexit 5\n");
  chmod(path.c_str(), 0755);
  return path;
}

// Runs LIST.COM with its standard output on a terminal; gives its exit code.
int RunOnTerminal(const ScratchDir& dir, const std::map<std::string, std::string>& env,
                  std::string& output) {
  quorin_test::PtyRun pty;
  pty.Exec(Viewer(), {"DIR.ERR"}, dir.path, env);
  if (pty.pid < 0) return -1;
  // The terminal is read to its end before the wait, since a program whose output nobody reads
  // could block and not exit.
  pty.ReadToEnd(60000);
  output = pty.screen;
  int status = pty.Wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ListViewer, WritesConvertedTextWithoutTerminal) {
  ScratchDir dir;
  WriteFile(dir / "DIR.ERR", kHostText);
  RunOptions options;
  options.directory = dir.path;
  RunResult result = quorin_test::Run(Viewer(), {"DIR.ERR"}, options);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, kShown);
}

TEST(ListViewer, MissingFileOrArgument) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path;
  RunResult missing = quorin_test::Run(Viewer(), {"NONE.ERR"}, options);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("NONE.ERR"), std::string::npos) << missing.err;
  RunResult none = quorin_test::Run(Viewer(), {}, options);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("Usage"), std::string::npos) << none.err;
}

TEST(ListViewer, PagerGetsTheTextAndGivesTheExitCode) {
  struct Row {
    const char* name;
    bool pagerVariable;  // false: PAGER empty, so "less" along PATH
    std::string arguments;
  };
  const Row rows[] = {
      {"PAGER split at blanks", true, "-R|+G|"},
      {"less when PAGER is empty", false, "|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    WriteFile(dir / "DIR.ERR", kHostText);
    std::map<std::string, std::string> env;
    if (row.pagerVariable) {
      // Two blanks before +G check that a run of blanks makes no empty argument.
      env["PAGER"] = MakePager(dir, "pager") + " -R  +G";
    } else {
      MakePager(dir, "less");
      env["PAGER"] = "";
      // The scratch directory comes first so that its less is found; the script itself still needs
      // cat from the system directories.
      env["PATH"] = dir.path + ":/usr/bin:/bin";
    }
    std::string output;
    EXPECT_EQ(RunOnTerminal(dir, env, output), 5) << output;
    EXPECT_EQ(ReadFile(dir / "pager-input"), kShown);
    EXPECT_EQ(ReadFile(dir / "pager-args"), row.arguments);
  }
}

TEST(ListViewer, PagerThatCannotStart) {
  ScratchDir dir;
  WriteFile(dir / "DIR.ERR", kHostText);
  std::string output;
  // The failed exec reports its errno through the viewer's status pipe, so the result is the
  // viewer's own 1, not the child's 127, and the message names the program.
  EXPECT_EQ(RunOnTerminal(dir, {{"PAGER", dir / "no-such-pager"}}, output), 1);
  EXPECT_NE(output.find("no-such-pager"), std::string::npos) << output;
}

}  // namespace
