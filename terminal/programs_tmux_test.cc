// The five programs on a real terminal: each runs on a copy of the sample
// host in a tmux pane, and the test checks what a user sees there (the title
// bar in its colours, the progress bars, the report pages with their " More "
// prompt, PIRKELD's blinking question, the code page 437 glyphs) and that the
// terminal is back to normal afterwards. Every screen is compared with the
// plain-mode snapshot of the same run on another copy of the host, so the
// two modes show the same thing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "tmux_pane.h"

namespace quorin_test {
namespace {

using Screen = std::vector<std::string>;

// The sample host's colours: normal 11 on 1, title bar 15, label on 4.
constexpr int kNormalForeground = 11;
constexpr int kNormalBackground = 1;
constexpr int kTitleColour = 15;
constexpr int kLabelBackground = 4;

const char kSolbraneParameter[] = "1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin\u2588Demo\u2588BBS/11/1/2";

std::string ProgramPath() {
  return StagePath("libexec/quorin") + ":" + StagePath("bin") + ":/usr/bin:/bin";
}

// A fresh copy of the sample host in the scratch directory.
std::string CopyHost(const ScratchDir& scratch) {
  std::string host = scratch / "host";
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host,
                        std::filesystem::copy_options::recursive);
  return host;
}

// The program's plain-mode snapshots, from a run on its own copy of the host.
std::vector<Screen> PlainScreens(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& keys) {
  ScratchDir scratch;
  RunOptions options;
  options.directory = CopyHost(scratch);
  options.input = keys;
  options.env["PATH"] = ProgramPath();
  RunResult result = Run(StagePath("bin/" + program), args, options);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<Screen> screens = Snapshots(result.out);
  for (Screen& screen : screens) screen.resize(25);
  return screens;
}

// The elapsed seconds differ from run to run; everything else must not.
// "12.47 seconds" becomes "#.## seconds".
std::string WithoutTimings(const std::string& row) {
  static const std::string unit = " seconds";
  std::string out = row;
  for (size_t at = out.find(unit); at != std::string::npos; at = out.find(unit, at + 1)) {
    size_t start = at;
    while (start > 0 &&
           (std::isdigit(static_cast<unsigned char>(out[start - 1])) || out[start - 1] == '.')) {
      --start;
    }
    std::string number = out.substr(start, at - start);
    size_t dot = number.find('.');
    if (dot == std::string::npos || dot == 0 || number.size() - dot != 3) continue;
    out.replace(start, at - start, "#.##");
    at = start + 4;
  }
  return out;
}

// The first columns of a UTF-8 row, trailing blanks removed.
std::string Crop(const std::string& row, int columns) {
  size_t i = 0;
  for (int n = 0; n < columns && i < row.size(); ++n) {
    ++i;
    while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) ++i;
  }
  std::string text = row.substr(0, i);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The part of a plain snapshot that a pane of columns x rows shows.
Screen Visible(const Screen& plain, int columns, int rows) {
  Screen visible;
  for (int r = 0; r < rows; ++r) visible.push_back(WithoutTimings(Crop(plain[r], columns)));
  return visible;
}

Screen TextOf(const std::vector<PaneRow>& pane) {
  Screen text;
  for (const PaneRow& row : pane) text.push_back(WithoutTimings(RowText(row)));
  return text;
}

std::string Show(const Screen& screen) {
  std::string out;
  for (size_t r = 0; r < screen.size(); ++r) out += std::to_string(r + 1) + "|" + screen[r] + "\n";
  return out;
}

// Waits until the pane shows the plain snapshot (as far as the pane reaches).
::testing::AssertionResult ShowsSnapshot(const TmuxPane& pane, const Screen& plain,
                                         std::vector<PaneRow>& seen) {
  Screen expected = Visible(plain, pane.columns, pane.rows);
  if (pane.WaitFor([&](const std::vector<PaneRow>& s) { return TextOf(s) == expected; }, seen)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the pane shows\n"
                                       << Show(TextOf(seen)) << "the plain snapshot is\n"
                                       << Show(expected);
}

struct Look {
  std::string glyphs;
  int foreground;
  int background;
  bool blink;
};

// The cells from column (1-based) on hold these glyphs in these colours.
::testing::AssertionResult CellsAre(const std::vector<PaneRow>& screen, int row, int column,
                                    const Look& look) {
  const PaneRow& cells = screen[static_cast<size_t>(row - 1)];
  size_t at = static_cast<size_t>(column - 1);
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < look.glyphs.size();) {
    size_t n = 1;
    while (i + n < look.glyphs.size() &&
           (static_cast<unsigned char>(look.glyphs[i + n]) & 0xC0) == 0x80)
      ++n;
    glyphs.push_back(look.glyphs.substr(i, n));
    i += n;
  }
  for (size_t k = 0; k < glyphs.size(); ++k) {
    if (at + k >= cells.size()) {
      return ::testing::AssertionFailure() << "row " << row << " ends before column " << at + k + 1;
    }
    const PaneCell& cell = cells[at + k];
    if (cell.glyph != glyphs[k] || cell.foreground != look.foreground ||
        cell.background != look.background || cell.blink != look.blink) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << at + k + 1 << ": '" << cell.glyph << "' colour "
             << cell.foreground << " on " << cell.background << (cell.blink ? " blinking" : "")
             << ", expected '" << glyphs[k] << "' colour " << look.foreground << " on "
             << look.background << (look.blink ? " blinking" : "");
    }
  }
  return ::testing::AssertionSuccess();
}

// The title bar: the bar's colour from column 1, then the label " name ".
void ExpectTitleBar(const std::vector<PaneRow>& screen, const std::string& name, int labelColumn) {
  EXPECT_TRUE(CellsAre(screen, 1, 1,
                       {std::string(static_cast<size_t>(labelColumn - 1), ' '), kTitleColour,
                        kTitleColour & 7, false}));
  EXPECT_TRUE(
      CellsAre(screen, 1, labelColumn, {" " + name + " ", kTitleColour, kLabelBackground, false}));
}

// A finished progress bar: full blocks in the title colours up to column 80.
void ExpectFullBar(const std::vector<PaneRow>& screen, int row, int firstColumn) {
  std::string blocks;
  for (int c = firstColumn; c <= 80; ++c) blocks += "\u2588";
  EXPECT_TRUE(CellsAre(screen, row, firstColumn, {blocks, kTitleColour, kLabelBackground, false}));
}

// After a program: the cursor shows, the shell's prompt comes back, typed
// text is echoed, and the terminal is in its line mode with echo on.
void ExpectTerminalRestored(TmuxPane& pane) {
  EXPECT_TRUE(pane.CursorVisible());
  pane.Continue();
  std::string modes = pane.rcFile + ".stty";
  pane.RunProgram("stty -a >" + modes + "; echo quorin-ok");
  EXPECT_EQ(pane.WaitForExit(), 0);
  pane.Continue();
  std::vector<PaneRow> seen;
  EXPECT_TRUE(pane.WaitFor(
      [](const std::vector<PaneRow>& s) {
        bool typed = false, printed = false;
        for (const PaneRow& row : s) {
          std::string text = RowText(row);
          typed = typed || text.find("$ stty -a") != std::string::npos;
          printed = printed || text == "quorin-ok";
        }
        return typed && printed;
      },
      seen))
      << Show(TextOf(seen));
  std::string settings = " " + ReadFile(modes) + " ";
  for (char& c : settings) c = c == '\n' || c == ';' ? ' ' : c;
  EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  EXPECT_NE(settings.find(" icanon "), std::string::npos) << settings;
  EXPECT_EQ(settings.find(" -echo "), std::string::npos) << settings;
  std::filesystem::remove(modes);
}

bool AnyRowHas(const std::vector<PaneRow>& screen, const std::string& text) {
  for (const PaneRow& row : screen) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

class Tmux : public ::testing::Test {
 protected:
  void StartPane(int columns = 80, int rows = 25) {
    std::string error;
    ASSERT_TRUE(pane.Start(CopyHost(scratch), ProgramPath(), columns, rows, error)) << error;
  }
  // Runs a program that needs no key in plain mode and in the pane, and
  // checks that the pane ends showing the plain run's one snapshot.
  void RunToTheEnd(const std::string& program, const std::vector<std::string>& args,
                   const std::string& commandLine, std::vector<PaneRow>& seen) {
    std::vector<Screen> plain = PlainScreens(program, args, "");
    ASSERT_EQ(plain.size(), 1u);
    StartPane();
    if (HasFatalFailure()) return;
    pane.RunProgram(commandLine);
    EXPECT_EQ(pane.WaitForExit(), 0);
    ASSERT_TRUE(ShowsSnapshot(pane, plain[0], seen));
  }
  ScratchDir scratch;
  TmuxPane pane;
};

TEST_F(Tmux, KeldrovaPagesWaitForKeysAndMatchThePlainRun) {
  std::vector<Screen> plain = PlainScreens("keldrova", {}, "");
  ASSERT_EQ(plain.size(), 6u);
  StartPane();
  if (HasFatalFailure()) return;
  pane.RunProgram("keldrova");
  std::vector<PaneRow> seen;
  for (size_t page = 0; page < 5; ++page) {
    ASSERT_TRUE(ShowsSnapshot(pane, plain[page], seen)) << "page " << page + 1;
    // Every page ends with the prompt: " More " and the blinking return key.
    EXPECT_TRUE(CellsAre(seen, 25, 70, {" More ", 15, 4, false})) << "page " << page + 1;
    EXPECT_TRUE(CellsAre(seen, 25, 76, {"\u25c4\u2500\u2518", 15, 4, true})) << "page " << page + 1;
    if (page == 0) {
      EXPECT_TRUE(
          CellsAre(seen, 3, 5, {"Total callers", kNormalForeground, kNormalBackground, false}));
    }
    if (page == 1) {
      EXPECT_TRUE(AnyRowHas(seen, "\u2584\u2584\u2584\u2584"));  // the hour bars
    }
    pane.SendKey("Enter");
  }
  EXPECT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(ShowsSnapshot(pane, plain[5], seen));
  ExpectTitleBar(seen, "KELDROVA", 35);
  EXPECT_TRUE(AnyRowHas(seen, "are \"\u00a5\" remarks which may be deleted."));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, KeldrovaEndsAtOnceOnEscAtAPagePrompt) {
  std::vector<Screen> plain = PlainScreens("keldrova", {}, std::string(1, 27));
  ASSERT_FALSE(plain.empty());
  StartPane();
  if (HasFatalFailure()) return;
  pane.RunProgram("keldrova");
  std::vector<PaneRow> seen;
  ASSERT_TRUE(ShowsSnapshot(pane, plain[0], seen));
  pane.SendKey("Escape");  // Esc at a page prompt ends the program at once
  EXPECT_EQ(pane.WaitForExit(), 0);
  ASSERT_EQ(plain.size(), 2u);  // the first page, then the screen at the end
  // The program ends with the cursor on row 25, on the prompt's text; the
  // terminal starts a new line there, so the shell's prompt cannot land on
  // it, and the screen moves up by one row.
  Screen scrolled(plain[1].begin() + 1, plain[1].end());
  scrolled.push_back("");
  ASSERT_TRUE(ShowsSnapshot(pane, scrolled, seen));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, MossgardPrunesBothLogs) {
  std::vector<PaneRow> seen;
  RunToTheEnd("mossgard", {"14"}, "mossgard 14", seen);
  if (HasFatalFailure()) return;
  ExpectTitleBar(seen, "MOSSGARD", 35);
  EXPECT_TRUE(AnyRowHas(seen, "Backing CALLERS.1 ... done."));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, PirkeldAsksWithABlinkingYAndTakesNo) {
  std::vector<Screen> plain = PlainScreens("pirkeld", {}, "n");
  ASSERT_EQ(plain.size(), 2u);
  StartPane();
  if (HasFatalFailure()) return;
  pane.RunProgram("pirkeld");
  std::vector<PaneRow> seen;
  ASSERT_TRUE(ShowsSnapshot(pane, plain[0], seen));
  ExpectTitleBar(seen, "PIRKELD", 35);
  EXPECT_TRUE(CellsAre(seen, 7, 1, {"Scanning ", kNormalForeground, kNormalBackground, false}));
  ExpectFullBar(seen, 7, 10);
  int questionRow = 0;
  for (int r = 1; r <= 25; ++r) {
    if (RowText(seen[static_cast<size_t>(r - 1)]).rfind("Would you like to LIST it (", 0) == 0)
      questionRow = r;
  }
  ASSERT_NE(questionRow, 0) << Show(TextOf(seen));
  EXPECT_TRUE(CellsAre(seen, questionRow, 28, {"Y", kNormalForeground, kNormalBackground, true}));
  EXPECT_TRUE(
      CellsAre(seen, questionRow, 29, {"/n)?", kNormalForeground, kNormalBackground, false}));
  EXPECT_TRUE(pane.CursorVisible());  // the question shows the cursor
  pane.SendText("n");
  EXPECT_EQ(pane.WaitForExit(), 0);
  ASSERT_TRUE(ShowsSnapshot(pane, plain[1], seen));
  EXPECT_TRUE(Exists(scratch / "host/DIR.ERR"));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, PirkeldYesShowsTheErrorLogInTheViewer) {
  StartPane();
  if (HasFatalFailure()) return;
  pane.RunProgram("pirkeld");
  std::vector<PaneRow> seen;
  ASSERT_TRUE(
      pane.WaitFor([](const std::vector<PaneRow>& s) { return AnyRowHas(s, "/n)?"); }, seen));
  pane.SendText("y");
  // LIST.COM pages the error log; the listing's own line with a tab is in it.
  ASSERT_TRUE(pane.WaitFor(
      [](const std::vector<PaneRow>& s) { return AnyRowHas(s, "WARNING!  Line #"); }, seen))
      << Show(TextOf(seen));
  pane.SendText("q");
  EXPECT_EQ(pane.WaitForExit(), 0);
  // Back from the viewer PIRKELD draws its title bar again.
  ASSERT_TRUE(pane.WaitFor(
      [](const std::vector<PaneRow>& s) {
        return RowText(s[0]) == std::string(35, ' ') + "PIRKELD";
      },
      seen))
      << Show(TextOf(seen));
  ExpectTitleBar(seen, "PIRKELD", 35);
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, TolvenaMergesSortsAndCompresses) {
  std::vector<PaneRow> seen;
  RunToTheEnd("tolvena", {}, "tolvena", seen);
  if (HasFatalFailure()) return;
  ExpectTitleBar(seen, "TOLVENA", 35);
  int barRow = 0;
  for (int r = 1; r <= 25; ++r) {
    if (RowText(seen[static_cast<size_t>(r - 1)]).rfind("Updating: ", 0) == 0) barRow = r;
  }
  ASSERT_NE(barRow, 0) << Show(TextOf(seen));
  ExpectFullBar(seen, barRow, 11);
  EXPECT_TRUE(Exists(scratch / "host/DIR.ZIP"));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, SolbraneShowsTheSystemNameInItsTitle) {
  std::vector<PaneRow> seen;
  RunToTheEnd("solbrane", {kSolbraneParameter},
              std::string("solbrane '") + kSolbraneParameter + "'", seen);
  if (HasFatalFailure()) return;
  ExpectTitleBar(seen, "Quorin Demo BBS is Running SOLBRANE", 21);
  EXPECT_TRUE(CellsAre(seen, 4, 1, {"Scanning ", kNormalForeground, kNormalBackground, false}));
  ExpectFullBar(seen, 4, 10);
  ExpectFullBar(seen, 8, 10);
  EXPECT_TRUE(Exists(scratch / "host/TEXT/SOLBRANE.TXT"));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, KeldrovaInASmallWindowSaysSoBeforeAnythingIsDrawn) {
  StartPane(70, 20);
  if (HasFatalFailure()) return;
  pane.RunProgram("keldrova");
  EXPECT_EQ(pane.WaitForExit(), 1);
  std::vector<PaneRow> seen;
  const std::string message =
      "keldrova: the terminal is 70x20; the screens need 80 columns and 25 rows. Enlarge it, or "
      "send the screens to a file or a pipe.";
  // The message wraps at the pane's width: its start and its end are seen.
  ASSERT_TRUE(pane.WaitFor(
      [&](const std::vector<PaneRow>& s) {
        return AnyRowHas(s, message.substr(0, 60)) && AnyRowHas(s, "pipe.");
      },
      seen))
      << Show(TextOf(seen));
  EXPECT_FALSE(AnyRowHas(seen, "KELDROVA"));  // no title bar, no screen
  EXPECT_FALSE(Exists(scratch / "host/STATGRAF.DAT"));
  ExpectTerminalRestored(pane);
}

TEST_F(Tmux, KeldrovaRedrawsItsPageWhenTheWindowIsLargeEnoughAgain) {
  std::vector<Screen> plain = PlainScreens("keldrova", {}, "");
  ASSERT_EQ(plain.size(), 6u);
  StartPane();
  if (HasFatalFailure()) return;
  pane.RunProgram("keldrova");
  std::vector<PaneRow> seen;
  ASSERT_TRUE(ShowsSnapshot(pane, plain[0], seen));
  pane.Command({"resize-window", "-t", "quorin", "-x", "70", "-y", "20"});
  ASSERT_TRUE(pane.WaitFor(
      [](const std::vector<PaneRow>& s) {
        return AnyRowHas(s, "The screen needs 80x25; this terminal is 70x20.");
      },
      seen))
      << Show(TextOf(seen));
  EXPECT_FALSE(AnyRowHas(seen, "Total callers"));  // no cut page
  pane.Command({"resize-window", "-t", "quorin", "-x", "80", "-y", "25"});
  ASSERT_TRUE(ShowsSnapshot(pane, plain[0], seen));
  EXPECT_TRUE(CellsAre(seen, 25, 70, {" More ", 15, 4, false}));
  for (size_t page = 1; page < 6; ++page) {
    pane.SendKey("Enter");
    ASSERT_TRUE(ShowsSnapshot(pane, plain[page], seen)) << "page " << page + 1;
  }
  EXPECT_EQ(pane.WaitForExit(), 0);
  ExpectTerminalRestored(pane);
}

}  // namespace
}  // namespace quorin_test
