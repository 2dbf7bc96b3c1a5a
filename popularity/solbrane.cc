// SOLBRANE, the download popularity list: counts the downloads of the host's
// transfer log, orders the files by their counts and writes TOPTEN.IND for
// the host's TOPTEN command and the text list SOLBRANE.TXT.

#include <cstdint>
#include <string>

#include "console.h"
#include "format.h"
#include "frame.h"
#include "parallel_scan.h"
#include "popularity.h"
#include "popularity_files.h"
#include "progress.h"
#include "run_lock.h"
#include "settings.h"
#include "solbrane_usage.h"
#include "system.h"
#include "textfile.h"

namespace {

using namespace quorin;

// Usage: solbrane node/log/outdir/name/fg/bg/threshold, one parameter of
// seven fields. The fields are separated by "/", so the paths in fields 2
// and 3 are written with "\" as their separator (LOGS\XFER.LOG, OUT\),
// which is taken as "/" when the files are opened; field 3 is a prefix and
// ends with "\" or is empty. In field 4 the character 219 stands for a
// blank. Missing fields are empty; the threshold is then 0.
constexpr std::string_view kUsageLine =
    "Command-line parameters incorrect.  Must be run from Quorin or with VOQ.EXE.";
constexpr int kScanRow = 4;
constexpr int kSortRow = 6;
constexpr int kListingRow = 8;
constexpr int kEndRow = 9;

struct Run {
  SolbraneParameter parameter;
  Text indexPrefix;             // settings line 32
  Text maskListPath;            // settings line 112
  uint8_t labelBackground = 0;  // 116
  uint8_t barColour = 0;        // 117
};

void NormalColours(const Run& run) {
  SetColors(run.parameter.foreground, run.parameter.background);
}

bool HandleSettingsLine(int lineNumber, const Text& line, void* context) {
  Run& run = *static_cast<Run*>(context);
  switch (lineNumber) {
    case 32:
      run.indexPrefix = SettingsText(line, kMaxPath);
      return false;
    case 112:
      run.maskListPath = SettingsText(line, kMaxPath);
      return false;
    case 116:
      run.labelBackground = SettingsNumber(line);
      return false;
    case 117:
      run.barColour = SettingsNumber(line);
      ShowTitleBar(SolbraneLabel(run.parameter), run.labelBackground, run.barColour);
      NormalColours(run);
      return true;
    default:
      return false;
  }
}

// A label at column 1 of its row, then a bar to column 80 behind it.
void StartStageBar(const Run& run, ProgressBar& bar, int row, std::string_view label) {
  platform::ConsoleGotoXY(1, row);
  platform::ConsoleWrite(label);
  int firstColumn = platform::ConsoleWhereX();
  StartProgressBar(bar, 81 - firstColumn, run.barColour, run.labelBackground,
                   run.parameter.foreground, run.parameter.background);
}

// The host reads the outputs while the run writes them: each is written
// under a temporary name and replaces the old file only when complete, so a
// reader sees the old file or the new one, and a stop leaves the old one.
struct Outputs {
  TextWriter topTen, secondTopTen, list;
};

void DiscardOutputs(void* context) {
  Outputs& outputs = *static_cast<Outputs*>(context);
  DiscardTextWriter(outputs.topTen);
  DiscardTextWriter(outputs.secondTopTen);
  DiscardTextWriter(outputs.list);
}

void CreateOutput(TextWriter& writer, std::string_view path) {
  OpenTextWriterOrStop(writer, path, WriteMode::Replace, kListBufferSize);
}

}  // namespace

int main(int argc, char** argv) {
  FrameStart({kSolbraneName, kSolbraneUsage}, argc, argv);
  SaveCursorShape();
  ShowCursor(false, 0, 0);
  RequireFile(kSettingsFileName, kSolbraneName);
  if (platform::ParamCount() != 1) {
    platform::ConsoleClearWindow();
    FatalStopAt(12, {kUsageLine});
  }
  TakeRunLock(kSolbraneName);

  Run run;
  run.parameter = SplitParameter(platform::ParamStr(1));
  NormalColours(run);
  platform::ConsoleClearWindow();
  ReadSettingsFile(kSolbraneName, HandleSettingsLine, &run);
  FreeMasks masks;
  ReadFreeMasks(run.maskListPath, masks);

  // Scan.
  const Text& logPath = run.parameter.logPath;
  RequireFile(logPath, kSolbraneName);
  uint64_t logSize = FileSizeOf(logPath);
  DownloadTable table;
  ReserveDownloadTable(table);
  ProgressBar bar;
  ScanResult scan;
  {
    TextReader log;
    OpenTextReaderOrStop(log, logPath, kListBufferSize);
    StartStageBar(run, bar, kScanRow, "Scanning ");
    ScanPlan plan = PlanScan(ScanSettingsFromEnvironment(), logSize, UsableCores());
    scan = ScanTransferLog(log, logSize, table, &bar, plan);
    CloseTextReader(log);
  }
  FinishProgressBar(bar);
  NormalColours(run);

  // Sort.
  platform::ConsoleGotoXY(1, kSortRow);
  platform::ConsoleWrite("Sorting  ");
  SetColors(run.barColour, run.labelBackground);
  SortDownloads(table);
  platform::ConsoleWriteGlyphs(
      std::string(static_cast<size_t>(SortBlockCount(table.names.size())), static_cast<char>(219)));
  NormalColours(run);

  // Output files: line 32's TOPTEN.IND is begun before DIR.IND is required.
  Outputs outputs;
  SetStopCleanup(DiscardOutputs, &outputs);
  Text topTenPath = run.indexPrefix + "TOPTEN.IND";
  CreateOutput(outputs.topTen, topTenPath);
  Text indexPath = run.indexPrefix + "DIR.IND";
  RequireFile(indexPath, kSolbraneName);
  DirIndex index;
  OpenDirIndex(index, indexPath);
  // A second TOPTEN.IND only in another directory: the same directory
  // written differently names the file begun just now.
  const Text& outputPrefix = run.parameter.outputPrefix;
  Text secondPath = outputPrefix + "TOPTEN.IND";
  bool second = outputPrefix != run.indexPrefix &&
                !platform::SameFile(ReplacementName(topTenPath), ReplacementName(secondPath));
  if (second) CreateOutput(outputs.secondTopTen, secondPath);
  CreateOutput(outputs.list, outputPrefix + "SOLBRANE.TXT");
  Text title = ListTitle(scan.sinceDate, TodayString(), TimeString());
  for (const Text& line : ListTitleBlock(title)) WriteTextLine(outputs.list, line);

  // Listing.
  StartStageBar(run, bar, kListingRow, "Updating ");
  ListingOutputs listing{&outputs.topTen, second ? &outputs.secondTopTen : nullptr, &outputs.list};
  ListingResult listed = WriteListing(table, run.parameter.threshold, PackedDate(scan.sinceDate),
                                      index, masks, listing, &bar);
  CloseDirIndex(index);
  CloseTextWriter(outputs.topTen);
  if (second) CloseTextWriter(outputs.secondTopTen);
  for (const Text& line : ListClosingBlock(listed.free > 0)) WriteTextLine(outputs.list, line);
  CloseTextWriter(outputs.list);
  SetStopCleanup(nullptr, nullptr);

  FinishProgressBar(bar);
  platform::ConsoleNewLine();
  NormalColours(run);
  platform::ConsoleGotoXY(1, kEndRow);
  ProgramEnd(0);
}
