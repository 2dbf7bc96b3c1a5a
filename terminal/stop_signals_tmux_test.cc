// Stop signals on a real terminal: PIRKELD in a tmux pane on a copy of the
// sample host, told to stop while LIST.COM and its pager show the error
// log, and by Ctrl-C typed on the terminal. No process of the run may be
// left, and the terminal must be as it was: the normal screen, keypad mode
// off, the cursor shown, echo and line mode on, the stop's line readable.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "tmux_pane.h"

namespace quorin_test {
namespace {

std::string ProgramPath() {
  return StagePath("libexec/quorin") + ":" + StagePath("bin") + ":/usr/bin:/bin";
}

std::string Show(const std::vector<PaneRow>& screen) {
  std::string out;
  for (size_t r = 0; r < screen.size(); ++r) {
    out += std::to_string(r + 1) + "|" + RowText(screen[r]) + "\n";
  }
  return out;
}

bool AnyRowHas(const std::vector<PaneRow>& screen, const std::string& text) {
  for (const PaneRow& row : screen) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The processes below pid, children first found first.
std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> found;
  std::istringstream children(
      ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  pid_t child;
  while (children >> child) {
    found.push_back(child);
    for (pid_t below : Descendants(child)) found.push_back(below);
  }
  return found;
}

std::string CommandOf(pid_t pid) {
  std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// Gone: no such process, or only its exit status left for its parent.
bool Gone(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t nameEnd = stat.rfind(')');
  return stat.empty() || (nameEnd != std::string::npos && stat.substr(nameEnd + 2, 1) == "Z");
}

class StopOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    host = scratch / "host";
    std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host,
                          std::filesystem::copy_options::recursive);
    std::string error;
    ASSERT_TRUE(pane.Start(host, ProgramPath(), 80, 25, error)) << error;
  }

  // PIRKELD started in the pane, at its question; the viewer started when
  // answer is given: then the pager shows the log in its own screen.
  void RunPirkeld(const std::string& answer) {
    pane.RunProgram("pirkeld");
    std::vector<PaneRow> seen;
    ASSERT_TRUE(pane.WaitFor([](const auto& s) { return AnyRowHas(s, "/n)?"); }, seen));
    if (answer.empty()) return;
    pane.SendText(answer);
    ASSERT_TRUE(pane.WaitFor([](const auto& s) { return AnyRowHas(s, "WARNING!  Line #"); }, seen))
        << Show(seen);
    ASSERT_EQ(Modes(), "1 1 1") << "the pager shows the log in the alternate screen";
  }

  // The run's processes below the pane's shell, by their command names.
  std::vector<pid_t> RunProcesses(const std::vector<std::string>& names) {
    pid_t shell =
        std::atoi(pane.Command({"display-message", "-p", "-t", "quorin", "#{pane_pid}"}).c_str());
    std::vector<pid_t> found;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (found.size() < names.size() && std::chrono::steady_clock::now() < deadline) {
      found.clear();
      for (const std::string& name : names) {
        for (pid_t pid : Descendants(shell)) {
          if (CommandOf(pid) == name) found.push_back(pid);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(found.size(), names.size());
    return found;
  }

  // Alternate screen, cursor keys and keypad as the pane has them.
  std::string Modes() const {
    std::string modes = pane.Command({"display-message", "-p", "-t", "quorin",
                                      "#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"});
    if (!modes.empty() && modes.back() == '\n') modes.pop_back();
    return modes;
  }

  // The terminal as it was: normal screen, keypad mode off, the cursor
  // shown, the stop's line on it, then a command typed at the prompt is
  // echoed and the line mode is on.
  void ExpectTerminalAsItWas(const std::string& stopLine) {
    EXPECT_EQ(Modes(), "0 0 0");
    EXPECT_TRUE(pane.CursorVisible());
    std::vector<PaneRow> seen;
    EXPECT_TRUE(pane.WaitFor([&](const auto& s) { return AnyRowHas(s, stopLine); }, seen))
        << Show(seen);
    pane.Continue();
    std::string modes = scratch / "stty";
    pane.RunProgram("stty -a >" + modes + "; echo quorin-ok");
    EXPECT_EQ(pane.WaitForExit(), 0);
    pane.Continue();
    EXPECT_TRUE(pane.WaitFor(
        [](const auto& s) { return AnyRowHas(s, "$ stty -a") && AnyRowHas(s, "quorin-ok"); }, seen))
        << Show(seen);
    std::string settings = " " + ReadFile(modes) + " ";
    for (char& c : settings) c = c == '\n' || c == ';' ? ' ' : c;
    EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
    EXPECT_NE(settings.find(" icanon "), std::string::npos) << settings;
  }

  void StopWhileTheViewerShowsTheLog(int signalNumber, const std::string& name) {
    RunPirkeld("y");
    if (HasFatalFailure()) return;
    std::vector<pid_t> run = RunProcesses({"pirkeld", "LIST.COM", "less"});
    ASSERT_FALSE(run.empty());
    kill(run[0], signalNumber);  // PIRKELD alone
    EXPECT_EQ(pane.WaitForExit(), 128 + signalNumber);
    for (pid_t pid : run) EXPECT_TRUE(Gone(pid)) << CommandOf(pid) << " " << pid << " still runs";
    ExpectTerminalAsItWas("pirkeld: stopped by " + name);
    EXPECT_TRUE(Exists(host + "/DIR.ERR"));
  }

  ScratchDir scratch;
  std::string host;
  TmuxPane pane;
};

// Sent by another process while the viewer shows the log: the viewer and
// its pager end with the run.
TEST_F(StopOnTerminal, SigtermWhileTheViewerShowsTheLog) {
  StopWhileTheViewerShowsTheLog(SIGTERM, "SIGTERM");
}

TEST_F(StopOnTerminal, SighupWhileTheViewerShowsTheLog) {
  StopWhileTheViewerShowsTheLog(SIGHUP, "SIGHUP");
}

// A SIGINT that a process sends (not Ctrl-C, which the pager takes as its
// own key) ends the pager too.
TEST_F(StopOnTerminal, SigintSentWhileTheViewerShowsTheLog) {
  StopWhileTheViewerShowsTheLog(SIGINT, "SIGINT");
}

// Ctrl-C at the question ends the run at once.
TEST_F(StopOnTerminal, CtrlCAtTheQuestion) {
  RunPirkeld("");
  if (HasFatalFailure()) return;
  pane.SendKey("C-c");
  EXPECT_EQ(pane.WaitForExit(), 130);
  ExpectTerminalAsItWas("pirkeld: stopped by SIGINT");
  EXPECT_TRUE(Exists(host + "/DIR.ERR"));
  EXPECT_FALSE(Exists(host + "/DIR.ERR.$$$"));
}

// Ctrl-C typed while the pager shows the log reaches the pager from the
// terminal, as any key does; the pager stays until it is quit, and then
// the run stops for the Ctrl-C instead of ending as a success.
TEST_F(StopOnTerminal, CtrlCInThePagerStopsTheRunOnceThePagerIsQuit) {
  RunPirkeld("y");
  if (HasFatalFailure()) return;
  std::vector<pid_t> run = RunProcesses({"pirkeld", "LIST.COM", "less"});
  pane.SendKey("C-c");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (pid_t pid : run) EXPECT_FALSE(Gone(pid)) << CommandOf(pid) << " ended by the Ctrl-C";
  EXPECT_EQ(pane.WaitForExit(100), -1);
  pane.SendText("q");
  EXPECT_EQ(pane.WaitForExit(), 130);
  for (pid_t pid : run) EXPECT_TRUE(Gone(pid)) << CommandOf(pid) << " " << pid << " still runs";
  ExpectTerminalAsItWas("pirkeld: stopped by SIGINT");
}

}  // namespace
}  // namespace quorin_test
