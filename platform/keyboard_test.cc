#include "keyboard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "console.h"
#include "host_fixture.h"
#include "pty_run.h"

namespace platform {
namespace {

using quorin_test::Drain;
using quorin_test::PtyRun;
using quorin_test::WriteAll;

std::string Codes(const std::function<int()>& next, int count) {
  std::string codes;
  for (int i = 0; i < count; ++i) codes += std::to_string(next()) + " ";
  return codes;
}

struct PipeRun {
  std::string out;      // the child's standard output
  std::string results;  // what the child reported
};

// Runs body in a child whose standard input is the given bytes from a pipe
// and whose standard output is a pipe; body reports through the fd it gets.
PipeRun RunWithPipes(const std::string& input, const std::function<void(int)>& body) {
  int in[2], out[2], res[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(res), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    close(res[0]);
    body(res[1]);
    ConsoleFinish();
    _exit(0);
  }
  close(in[0]);
  close(out[1]);
  close(res[1]);
  WriteAll(in[1], input);
  close(in[1]);
  PipeRun run;
  Drain(out[0], run.out, 5000);
  Drain(res[0], run.results, 5000);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(out[0]);
  close(res[0]);
  return run;
}

TEST(KeysFromPipe, OneByteAKeyThenEnterAtEndOfInput) {
  PipeRun run = RunWithPipes("a\x1b[A\x7f", [](int report) {
    ConsoleStart();
    std::string r = KeyPressed() ? "pressed " : "";
    ConsoleWrite("Prompt?");
    r += Codes(ReadKey, 7);
    r += KeyPressed() ? "pressed" : "";
    WriteAll(report, r);
  });
  // No escape translation from a pipe; end of input reads as Enter again and again.
  EXPECT_EQ(run.results, "97 27 91 65 127 13 13 ");
  auto screens = quorin_test::Snapshots(run.out);
  ASSERT_EQ(screens.size(), 8u);  // one per wait, one at the end
  EXPECT_EQ(screens[0][0], "Prompt?");
  EXPECT_EQ(screens[7].size(), 25u);
}

TEST(KeysFromPipe, NothingOnStandardOutputUntilAWait) {
  PipeRun run = RunWithPipes("", [](int report) {
    ConsoleStart();
    ConsoleWrite("working");
    ConsoleFlush(true);
    WriteAll(report, std::to_string(ConsoleIsTerminal()));
  });
  EXPECT_EQ(run.results, "0");
  EXPECT_EQ(quorin_test::Snapshots(run.out).size(), 1u);  // the one at the end
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag;
}

TEST(KeysFromTerminal, SequencesAndLoneEscape) {
  PtyRun run;
  run.Start([](int report) {
    termios before{};
    tcgetattr(0, &before);
    ConsoleStart();
    termios raw{};
    tcgetattr(0, &raw);
    ConsoleSetColors(15, 1);
    ConsoleWrite("Hi");
    ConsoleSetCursorShape(32, 32);
    WriteAll(report, "ready\n");
    std::string codes;
    for (int key = 0; codes.size() < 200;) {
      key = ReadKey();
      codes += std::to_string(key) + " ";
      if (key == 13) break;
    }
    ConsoleFinish();
    termios after{};
    tcgetattr(0, &after);
    codes += (raw.c_lflag & ECHO) ? "echo " : "noecho ";
    codes += (raw.c_lflag & ISIG) ? "signals " : "nosignals ";
    codes += SameModes(before, after) ? "restored" : "changed";
    WriteAll(report, codes);
  });
  run.WaitReady();
  run.Type("\x1b[A", 100);
  run.Type("\x1b[15~", 100);
  run.Type("\x1b", 300);  // a lone Esc
  run.Type("\x1b", 20);   // an arrow arriving in two pieces
  run.Type("[B", 100);
  run.Type("\x1bOP", 100);
  run.Type("q\x7f\r", 100);
  EXPECT_EQ(run.WaitReport(), "0 72 0 63 27 0 80 0 59 113 8 13 noecho signals restored");
  int status = run.Finish();
  EXPECT_TRUE(WIFEXITED(status));

  // Cleared at start, colours and glyphs drawn, cursor hidden, then given back.
  EXPECT_EQ(run.screen.find("\x1b[0m\x1b[H\x1b[2J"), 0u) << run.screen;
  EXPECT_NE(run.screen.find("\x1b[1;1H\x1b[0;97;44mHi"), std::string::npos);
  EXPECT_NE(run.screen.find("\x1b[?25l"), std::string::npos);
  size_t reset = run.screen.rfind("\x1b[0m\x1b[?25h");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_EQ(run.screen.find("\x1b[", reset + 10), std::string::npos);  // nothing drawn after it
}

TEST(KeysFromTerminal, CtrlCRestoresTheTerminal) {
  PtyRun run;
  run.Start([](int report) {
    ConsoleStart();
    WriteAll(report, "ready\n");
    ReadKey();
    WriteAll(report, "not interrupted");
  });
  run.WaitReady();
  run.Type("\x03", 200);
  int status = run.Finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_NE(run.screen.find("\x1b[0m\x1b[?25h"), std::string::npos);
}

}  // namespace
}  // namespace platform
