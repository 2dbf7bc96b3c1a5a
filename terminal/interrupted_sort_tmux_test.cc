// TOLVENA on a real terminal, its process group sent SIGINT (as Ctrl-C
// sends it) while the sorter works: the run stops with 130 and the terminal
// as it was, the listing is still there, and the next run, typed at the
// prompt, finishes the job and leaves the listing of an uninterrupted run.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_holders.h"
#include "host_fixture.h"
#include "tmux_pane.h"

namespace quorin_test {
namespace {

std::string Outside() {
  return StagePath("libexec/quorin");
}

bool AnyRowHas(const std::vector<PaneRow>& screen, const std::string& text) {
  for (const PaneRow& row : screen) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Show(const std::vector<PaneRow>& screen) {
  std::string out;
  for (const PaneRow& row : screen) out += "|" + RowText(row) + "\n";
  return out;
}

std::string CopyHost(const ScratchDir& scratch, const std::string& name) {
  std::string host = scratch / name;
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host,
                        std::filesystem::copy_options::recursive);
  return host;
}

TEST(InterruptedSort, CtrlCToTheGroupKeepsTheListingAndTheNextRunFinishes) {
  ScratchDir scratch;
  // The listing of an uninterrupted run, with the stand-ins (today's date,
  // as in the pane).
  const std::string clean = CopyHost(scratch, "clean");
  RunOptions options;
  options.directory = clean;
  options.env["PATH"] = Outside() + ":/usr/bin:/bin";
  RunResult uninterrupted = quorin_test::Run(StagePath("bin/tolvena"), {}, options);
  ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err;

  // The first sorter tells its process number and waits to be stopped; the
  // next is the stand-in.
  const std::string host = CopyHost(scratch, "host");
  const std::string bin = scratch / "bin", marker = scratch / "sorter.pid";
  std::filesystem::create_directory(bin);
  std::string script = "#!/bin/sh\n";
  script += "if [ -e '" + marker + "' ]; then exec '" + Outside() + "/GOLMIRA2.COM' \"$@\"; fi\n";
  script += "echo $$ > '" + marker + ".new' && mv '" + marker + ".new' '" + marker + "'\n";
  script += "exec sleep 60\n";
  WriteExecutable(bin + "/GOLMIRA2.COM", script);
  const std::string old = ReadFile(host + "/DIR");
  TmuxPane pane;
  std::string error;
  ASSERT_TRUE(pane.Start(host, bin + ":" + Outside() + ":" + StagePath("bin") + ":/usr/bin:/bin",
                         80, 25, error))
      << error;
  pane.RunProgram("tolvena");
  ASSERT_TRUE(WaitUntil([&] { return Exists(marker); }, 20000)) << "the sorter never started";
  const pid_t sorter = static_cast<pid_t>(std::atoi(ReadFile(marker).c_str()));
  const pid_t group = getpgid(sorter);
  ASSERT_GT(group, 0);
  ASSERT_EQ(kill(-group, SIGINT), 0);

  EXPECT_EQ(pane.WaitForExit(), 130);
  EXPECT_EQ(ReadFile(host + "/DIR"), old);
  EXPECT_FALSE(Exists(host + "/DIRSORT.TMP"));
  EXPECT_TRUE(Exists(host + "/TOLVENA.JNL"));
  EXPECT_TRUE(pane.CursorVisible());
  std::vector<PaneRow> seen;
  EXPECT_TRUE(
      pane.WaitFor([](const auto& s) { return AnyRowHas(s, "tolvena: stopped by SIGINT"); }, seen))
      << Show(seen);
  EXPECT_EQ(pane.Command({"display-message", "-p", "-t", "quorin",
                          "#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"}),
            "0 0 0\n");
  pane.Continue();

  // The terminal takes a command line as before, and the next run finishes.
  pane.RunProgram("stty -a > '" + scratch / "stty" + "'; tolvena");
  EXPECT_EQ(pane.WaitForExit(), 0);
  EXPECT_TRUE(pane.WaitFor(
      [](const auto& s) {
        return AnyRowHas(s, "TOLVENA's last run was interrupted after its merge") &&
               AnyRowHas(s, "Now run TORBALIN.");
      },
      seen))
      << Show(seen);
  std::string modes = " " + ReadFile(scratch / "stty") + " ";
  for (char& c : modes) c = c == '\n' || c == ';' ? ' ' : c;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
  EXPECT_EQ(ReadFile(host + "/DIR"), ReadFile(clean + "/DIR"));
  EXPECT_EQ(ReadFile(host + "/DIR.BAK"), ReadFile(clean + "/DIR.BAK"));
  EXPECT_FALSE(Exists(host + "/TOLVENA.JNL"));
  EXPECT_FALSE(Exists(host + "/UPLOAD.DIR"));
  pane.Continue();
}

}  // namespace
}  // namespace quorin_test
