/*
 * Runs real programs and small shell scripts through SpawnAndWait and checks the termination word,
 * startError, the argument split and where the child's output lands. The scripts are written into
 * a scratch directory with the mode each case needs. Two tests change state of the whole test
 * process, the SIGPIPE disposition and descriptors 1 and 2, and set it back before they end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "child.h"
#include "host_fixture.h"

namespace {

using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

std::string File(const ScratchDir& dir, const std::string& name, const std::string& bytes,
                 mode_t mode) {
  std::string path = dir / name;
  WriteFile(path, bytes);
  // Unlike a mode given at creation, chmod is not cut down by the umask, so the 0755 and 0644
  // cases get exactly these bits.
  chmod(path.c_str(), mode);
  return path;
}

std::string Script(const ScratchDir& dir, const std::string& name, const std::string& body,
                   mode_t mode = 0755) {
  return File(dir, name, "#!/bin/sh\n" + body + "\n", mode);
}

TEST(SpawnAndWait, ExitCodesSignalsAndStartFailures) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "SUBDIR");
  struct Row {
    std::string path;
    int result;
    int startError;  // 77: left as it was
  } rows[] = {
      {"/bin/true", 0, 77},
      {"/bin/false", 1, 77},
      {Script(dir, "exit3", "exit 3"), 3, 77},
      {Script(dir, "killed", "kill -9 $$"), SIGKILL << 8, 77},
      // The child does not inherit the caller's ignored break and pipe signals.
      {Script(dir, "interrupted", "kill -INT $$; exit 0"), SIGINT << 8, 77},
      {Script(dir, "piped", "kill -PIPE $$; exit 0"), SIGPIPE << 8, 77},
      {dir / "MISSING.EXE", -1, ENOENT},
      {dir / "SUBDIR", -1, EACCES},
      {Script(dir, "plain", "exit 0", 0644), -1, EACCES},
      // Not a program: never handed to a shell instead.
      {File(dir, "noscript", "exit 5\n", 0755), -1, ENOEXEC},
  };
  // An ignored signal stays ignored across exec. Without a reset in the child, the "piped" script
  // would survive its own kill and return 0 instead of SIGPIPE << 8 (13 * 256 = 3328).
  signal(SIGPIPE, SIG_IGN);
  for (const Row& row : rows) {
    int startError = 77;
    EXPECT_EQ(platform::SpawnAndWait(row.path, "", startError), row.result) << row.path;
    EXPECT_EQ(startError, row.startError) << row.path;
  }
  signal(SIGPIPE, SIG_DFL);
}

TEST(SpawnAndWait, ArgumentsSplitAtBlanksWithoutAShell) {
  ScratchDir dir;
  // The brackets make the edges of each argument visible. The redirection truncates ARGS on every
  // run, so with no arguments the loop prints nothing and the file is left empty.
  std::string program = Script(
      dir, "args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + (dir / "ARGS") + "'");
  struct Row {
    const char* text;
    const char* expected;
  } rows[] = {
      {"", ""},
      {"a -x DIR", "[a][-x][DIR]"},
      {"  two \t blanks  ", "[two][blanks]"},
      {"$(touch${IFS}MARKER) ;touch>MARKER2 * `id` \"q\" C:\\UTIL",
       "[$(touch${IFS}MARKER)][;touch>MARKER2][*][`id`][\"q\"][C:\\UTIL]"},
  };
  for (const Row& row : rows) {
    int startError = 0;
    // Fatal on failure, since ARGS would still hold the previous row's output.
    ASSERT_EQ(platform::SpawnAndWait(program, row.text, startError), 0) << row.text;
    EXPECT_EQ(ReadFile(dir / "ARGS"), row.expected) << row.text;
  }
  EXPECT_FALSE(Exists("MARKER"));
  EXPECT_FALSE(Exists("MARKER2"));
  EXPECT_FALSE(Exists(dir / "MARKER"));
}

TEST(SpawnAndWait, ChildOutputKeptOffTheSnapshotStream) {
  ScratchDir dir;
  // Without a terminal standard output carries the screen snapshots.
  int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
  int out = open((dir / "OUT").c_str(), O_WRONLY | O_CREAT, 0600);
  int err = open((dir / "ERR").c_str(), O_WRONLY | O_CREAT, 0600);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  int startError = 0;
  // The child's "hello" must arrive in ERR although echo writes to its own standard output.
  int result = platform::SpawnAndWait("/bin/echo", "hello", startError);
  // Restored before the expectations, so that a failure message reaches the real output and not
  // the scratch files.
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  for (int fd : {out, err, savedOut, savedErr}) close(fd);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(dir / "OUT"), "");
  EXPECT_EQ(ReadFile(dir / "ERR"), "hello\n");
}

}  // namespace
