/*
 * Checks what the terminal really receives: each test runs a small console program through PtyRun
 * and compares the bytes collected in run.screen with exact ANSI sequences. The program's lambda
 * sends a line through the report descriptor, apart from the screen output, to say that it is
 * ready or to hand back a result. The cases cover the end of a run, resizes, the size check, the
 * limit on the drawing rate and the two ways of going on after a child program.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <string>

#include "console.h"
#include "keyboard.h"
#include "pty_run.h"

namespace platform {
namespace {

using quorin_test::PtyRun;
using quorin_test::WriteAll;

// Both sequences repeat constants private to terminal.cc and must stay byte for byte the same as
// those.
constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr char kReset[] = "\x1b[0m\x1b[?25h";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What the terminal got after the last reset of the end of the run.
std::string AfterReset(const std::string& screen) {
  // The last reset is the one that counts, since ConsoleSuspend writes the same sequence in the
  // middle of a run. The size is taken less 1 for the array's closing NUL.
  size_t at = screen.rfind(kReset);
  return at == std::string::npos ? "(no reset)" : screen.substr(at + sizeof(kReset) - 1);
}

TEST(Terminal, ExitLeavesTheCursorWhereTheProgramLeftIt) {
  struct Row {
    const char* name;
    const char* lastRow;  // what stands on row 25
    int column;
    const char* tail;  // after the reset
  };
  // TerminalFinish adds a line end when the row's text length is at least the cursor column:
  // "Done." gives 5 against column 6, so none is added, while the last row's text reaches past
  // column 1.
  const Row rows[] = {
      {"empty row: the prompt goes there", "", 1, ""},
      {"after the text: the prompt follows it", "Done.", 6, ""},
      {"text right of the cursor: a line end keeps it", "           More", 1, "\r\n"},
  };
  for (const Row& row : rows) {
    PtyRun run;
    run.Start([&](int report) {
      ConsoleStart();
      ConsoleGotoXY(1, 25);
      ConsoleWrite(row.lastRow);
      ConsoleGotoXY(row.column, 25);
      WriteAll(report, "ready\n");
      ConsoleFinish();
    });
    run.WaitReady();
    run.Finish();
    std::string cursor = "\x1b[25;" + std::to_string(row.column) + "H";
    size_t reset = run.screen.rfind(kReset);
    ASSERT_NE(reset, std::string::npos) << row.name;
    // The cursor sequence must end exactly where the reset begins, so nothing may move the cursor
    // between the two.
    EXPECT_EQ(run.screen.rfind(cursor, reset) + cursor.size(), reset) << row.name;
    EXPECT_EQ(AfterReset(run.screen), row.tail) << row.name;
  }
}

TEST(Terminal, TooSmallAfterAResizeIsSaidAndLargeEnoughRepaintsAll) {
  PtyRun run;
  run.Start([](int report) {
    ConsoleStart();
    ConsoleWrite("top row");
    ConsoleGotoXY(70, 25);
    ConsoleWrite("far");
    ConsoleGotoXY(5, 3);
    WriteAll(report, "ready\n");
    // Keeps the program alive through both resizes, until the Return typed below.
    ReadKey();
    ConsoleFinish();
  });
  run.WaitReady();
  EXPECT_NE(run.screen.find("far"), std::string::npos);
  run.screen.clear();
  // winsize takes the rows first, so this is 70 columns by 20 rows.
  winsize small{20, 70, 0, 0};
  ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &small), 0);
  run.Drain(300);
  // Not a cut screen: a notice with the sizes, and nothing of the screen.
  EXPECT_EQ(run.screen.find(kClear), 0u) << run.screen;
  EXPECT_NE(run.screen.find("The screen needs 80x25; this terminal is 70x20."), std::string::npos)
      << run.screen;
  EXPECT_EQ(run.screen.find("top row"), std::string::npos);
  run.screen.clear();
  winsize large{25, 80, 0, 0};
  ASSERT_EQ(ioctl(run.master, TIOCSWINSZ, &large), 0);
  run.Drain(300);
  // Large enough again: the whole screen, the last row and the cursor too.
  EXPECT_EQ(run.screen.find(kClear), 0u) << run.screen;
  EXPECT_NE(run.screen.find("top row"), std::string::npos);
  EXPECT_NE(run.screen.find("\x1b[25;"), std::string::npos);  // the last row
  EXPECT_NE(run.screen.find("far"), std::string::npos);
  // The sequence names the row first, so column 5 of row 3 is 3;5.
  EXPECT_NE(run.screen.find("\x1b[3;5H"), std::string::npos);
  run.Type("\r", 100);
  run.Finish();
}

TEST(Terminal, TooSmallIsKnownBeforeTheConsoleStarts) {
  struct Row {
    unsigned short columns, rows;
    bool tooSmall;
  };
  const Row rows[] = {{80, 25, false}, {132, 50, false}, {70, 20, true},
                      {80, 24, true},  {79, 25, true},   {0, 0, false}};
  for (const Row& row : rows) {
    PtyRun run;
    run.Start([&](int report) {
      winsize size{row.rows, row.columns, 0, 0};
      ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);
      // TerminalTooSmall can return before it sets these, so the sizes are compared only where the
      // terminal is too small.
      int columns = -1, lines = -1;
      bool small = TerminalTooSmall(columns, lines);
      WriteAll(report, std::to_string(small) + " " + std::to_string(columns) + "x" +
                           std::to_string(lines) + "\n");
    });
    std::string answer = run.WaitReport();
    run.Finish();
    EXPECT_EQ(answer.substr(0, 1), row.tooSmall ? "1" : "0") << row.columns << "x" << row.rows;
    if (row.tooSmall) {
      EXPECT_EQ(answer, "1 " + std::to_string(row.columns) + "x" + std::to_string(row.rows) + "\n");
    }
    EXPECT_EQ(run.screen, "") << "nothing drawn";
  }
}

TEST(Terminal, FlushesAtABoundedRate) {
  PtyRun run;
  run.Start([](int report) {
    ConsoleStart();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) {
      // Going back to the same cell makes every write change it, so only the time limit in
      // ConsoleFlush keeps the frames few.
      ConsoleGotoXY(1, 1);
      ConsoleWriteChar(static_cast<uint8_t>('a' + i % 26));
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    WriteAll(report, std::to_string(ms) + "\n");
    ConsoleFinish();
  });
  std::string elapsed = run.WaitReport();
  run.Finish();
  // Frames touching cell 1,1: the first paint, one per 1/30 s at most, the last.
  size_t frames = Count(run.screen, "\x1b[1;1H");
  // The 33 is kFlushIntervalNs in milliseconds: a loop of 100 ms allows 100 / 33 + 3 = 6 frames.
  EXPECT_LE(frames, std::stoul(elapsed) / 33 + 3) << elapsed << " ms";
  // 19999 % 26 is 5, so the last letter is 'f'.
  std::string last = std::string("\x1b[1;1H") + static_cast<char>('a' + 19999 % 26);
  EXPECT_NE(run.screen.rfind(last), std::string::npos);  // the final state is drawn
}

TEST(Terminal, ChildOutputStaysReadableWhenTheChildFailed) {
  struct Row {
    const char* name;
    bool succeeded;
  };
  for (const Row& row : {Row{"succeeded: repaint", true}, Row{"failed: lines below", false}}) {
    PtyRun run;
    run.Start([&](int report) {
      ConsoleStart();
      ConsoleWrite("Sorting...\r\n");
      ConsoleSuspend();
      // Written straight to descriptor 1, past the screen buffer, as a child's output would be.
      WriteAll(1, "child output\r\n");
      ConsoleResume(row.succeeded);
      ConsoleWrite("Error 0 while spawning X!\r\n");
      WriteAll(report, "ready\n");
      ConsoleFinish();
    });
    run.WaitReady();
    run.Finish();
    size_t child = run.screen.find("child output");
    ASSERT_NE(child, std::string::npos) << row.name;
    std::string after = run.screen.substr(child);
    if (row.succeeded) {
      size_t clear = after.find(kClear);
      ASSERT_NE(clear, std::string::npos) << row.name;
      // "Sorting..." took row 1, so the error stands on row 2 of the repainted screen.
      EXPECT_NE(after.find("\x1b[2;1HError 0 while spawning X!", clear), std::string::npos)
          << row.name;
    } else {
      EXPECT_EQ(after.find("\x1b[2J"), std::string::npos) << row.name;
      EXPECT_EQ(after.find("Sorting"), std::string::npos) << row.name;
      // Streaming starts at the cursor's row at the resume, row 2, so row 1 is not written again.
      // The colours are sent in full because ConsoleSuspend forgot the ANSI state, and the empty
      // row 3 adds nothing before the reset.
      EXPECT_EQ(after, "child output\r\n\x1b[0;37;40mError 0 while spawning X!\x1b[0m\r\n" +
                           std::string(kReset))
          << row.name;
    }
  }
}

}  // namespace
}  // namespace platform
