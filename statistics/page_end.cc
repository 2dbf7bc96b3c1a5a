// The end of each report page, the closing summary and the order of pages.
#include <string>

#include "console.h"
#include "cp437.h"
#include "figures.h"
#include "format.h"
#include "frame.h"
#include "keyboard.h"
#include "report.h"
#include "report_format.h"

namespace quorin {

namespace {

// Takes a finished page off the console and either copies it to a file or waits for a key, then
// clears the window for the next. The file copy is read back from the screen cells, so a page has
// to be fully drawn before EndPage is called and cannot be copied afterwards. ShowReport
// alternates drawing and ending through five pages.
constexpr int kEscape = 27;
// Row 25 is left out because the key prompt stands there.
constexpr int kPageRows = 24, kPageColumns = 79;

// One line of a page in the file: the host's bytes with CR LF, or UTF-8
// with LF.
void WritePageLine(TextWriter& file, std::string_view line, bool utf8) {
  if (!utf8) {
    WriteTextLine(file, line);
    return;
  }
  // The conversion works on the whole line, since one host byte can become several in UTF-8.
  std::string text;
  platform::Cp437ToUtf8(line, text);
  text += '\n';
  WriteText(file, text);
}

void CopyPageToFile(TextWriter& file, bool hourTable, bool utf8) {
  if (hourTable) {
    // The hour table has no heading on the screen; the file copy gets one.
    WritePageLine(file, "", utf8);
    WritePageLine(file, "Hour     % Utilization", utf8);
  }
  std::string line;
  // A blank row still gives a line, so each page has 24 in the file whatever it shows.
  for (int row = 1; row <= kPageRows; ++row) {
    line.clear();
    for (int column = 1; column <= kPageColumns; ++column) {
      line.push_back(static_cast<char>(platform::ConsoleCharAt(column, row)));
    }
    WritePageLine(file, TrimTrailing(line), utf8);
  }
}

void WaitAtPrompt(const ReportTarget& target) {
  SetColors(15, 4);
  PutAt(70, 25, " More ");
  SetColors(143, 4);
  PutAt(76, 25, "\x11\xC4\xD9 ");
  SetColors(target.normalForeground, target.normalBackground);
  int key = platform::ReadKey();
  if (key == 0) {
    // Left unread, the second code would count as a key at the next prompt and turn that page too.
    platform::ReadKey();  // the scan code of an extended key: the same press
  } else if (key == kEscape) {
    // The hook comes before ProgramEnd, which ends the run with code 0, so Esc counts as success.
    if (target.leave != nullptr) target.leave(target.leaveContext);
    platform::ConsoleGotoXY(1, 25);
    ProgramEnd(0);
  }
}

}  // namespace

void PutAt(int column, int row, std::string_view text) {
  platform::ConsoleGotoXY(column, row);
  platform::ConsoleWrite(text);
}

ReportTarget MakeReportTarget(TextWriter* file, uint8_t normalForeground,
                              uint8_t normalBackground) {
  ReportTarget target;
  target.file = file;
  target.normalForeground = normalForeground;
  target.normalBackground = normalBackground;
  // Byte 0xDC is the lower half block of code page 437; one row of 70 is made here and reused for
  // the bars.
  target.barString = Replicate(70, "\xDC");
  return target;
}

void EndPage(const ReportTarget& target, bool hourTable) {
  // A file takes precedence over the keyboard: with one set, no key is awaited.
  if (target.file != nullptr) {
    CopyPageToFile(*target.file, hourTable, target.utf8);
  } else if (!target.unattended) {
    WaitAtPrompt(target);
  }
  platform::ConsoleClearWindow();
}

void DrawClosingSummary(const CallerTallies& tallies, int64_t linesRead,
                        const CommonSettings& settings) {
  ShowTitleBar(kProgramName, settings.labelBackground, settings.barColour);
  SetColors(settings.normalForeground, settings.normalBackground);
  // The text is placed by row, and the lines after it follow from there, so an added line moves
  // the rest down.
  platform::ConsoleGotoXY(1, 12);
  std::string text = "This KELDROVA report covers ";
  text += TrimLeading(FormatCount(tallies.spanSeconds, 0));
  text += " seconds, ";
  text += OneDecimal(SpanDays(tallies));
  text += " days or ";
  text += OneDecimal(SpanWeeks(tallies));
  text += " weeks.";
  platform::ConsoleWriteLine(text);
  platform::ConsoleNewLine();
  text = "Your CALLERS file contains ";
  text += TrimLeading(FormatCount(linesRead, 0));
  text += " lines.";
  platform::ConsoleWriteLine(text);
  // With no remarks, the share and the advice on pruning are both left out.
  if (tallies.remarks > 0) {
    platform::ConsoleNewLine();
    text = std::to_string(tallies.remarks);
    text += " of these lines, ";
    text += OneDecimal(Times(RemarkShare(tallies, linesRead), 100));
    text += "%, are \"\x9D\" remarks which may be deleted.";
    platform::ConsoleWriteLine(text);
    platform::ConsoleNewLine();
    platform::ConsoleWriteLine(
        "You may run MOSSGARD.EXE to prune the CALLERS file of these unnecessary lines.");
  }
}

void ShowReport(const CallerTallies& tallies, const ReportTarget& target) {
  DrawSummaryPage(tallies);
  // Written before the first page end, so even an Esc there leaves the line.
  if (target.graph != nullptr) AppendGraphLine(*target.graph, tallies);
  EndPage(target);
  DrawHourTable(tallies, target);
  // The flag asks for the two heading lines in the file copy, which makes this page 26 lines long
  // there.
  EndPage(target, true);
  DrawDayTable(tallies, target);
  EndPage(target);
  DrawBulletinPage(tallies);
  EndPage(target);
  DrawDoorPage(tallies, target);
  EndPage(target);
}

}  // namespace quorin
