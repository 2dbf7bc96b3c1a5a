// SOLBRANE, the download popularity list: counts the downloads of the host's
// transfer log, orders the files by their counts and writes TOPTEN.IND for
// the host's TOPTEN command and the text list SOLBRANE.TXT.

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "dry_run.h"
#include "format.h"
#include "frame.h"
#include "host_names.h"
#include "input_file.h"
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

constexpr ProgramOption kSolbraneOptions[] = {kDryRunOption};

bool DryRun(const CommandLine& line) {
  return DryRunAsked(line, kSolbraneOptions);
}

struct Run {
  bool dryRun = false;  // the outputs kept in memory and told on standard output
  SolbraneParameter parameter;
  Text indexPrefix;             // settings line 32
  Text maskListPath;            // settings line 112
  uint8_t labelBackground = 0;  // 116
  uint8_t barColour = 0;        // 117
  bool secondTopTen = false;    // WritesSecondTopTen, worked out once
};

void NormalColours(const Run& run) {
  SetColors(run.parameter.foreground, run.parameter.background);
}

bool HandleSettingsLine(int lineNumber, const Text& line, void* context) {
  Run& run = *static_cast<Run*>(context);
  switch (lineNumber) {
    case kIndexDirectoryLine:
      run.indexPrefix = SettingsText(line, kMaxPath);
      return false;
    case kFreeMaskListLine:
      run.maskListPath = SettingsText(line, kMaxPath);
      return false;
    case kTitleBackgroundLine:
      run.labelBackground = SettingsNumber(line);
      return false;
    case kTitleColourLine:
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

Text TopTenPath(const Run& run) {
  return run.indexPrefix + kTopTenName;
}
Text SecondTopTenPath(const Run& run) {
  return run.parameter.outputPrefix + kTopTenName;
}
Text IndexPath(const Run& run) {
  return run.indexPrefix + kDirIndexName;
}

// A second TOPTEN.IND only when field 3 names another file than line 32's:
// the same directory written differently, or a link to line 32's file, would
// have the one file written twice at once.
bool WritesSecondTopTen(const Run& run) {
  return run.parameter.outputPrefix != run.indexPrefix &&
         !SameHostFile(TopTenPath(run), SecondTopTenPath(run));
}

// Each output is written under its temporary, renamed over the old file and,
// on a stop, its temporary removed: no output's name nor its temporary's may
// be an input or another output (the same name spelled otherwise, a link),
// or the run would read what it writes, or write over what it reads. The
// two TOPTEN.IND are one output when they are one file. Checked before any
// input is opened.
void RefuseTakenNames(const Run& run) {
  const SolbraneParameter& parameter = run.parameter;
  std::vector<RunFile> files = {
      {kSettingsFileName, kSettingsFileName, 0},
      {parameter.logPath, "the transfer log " + parameter.logPath, 0},
      {IndexPath(run), "the index " + IndexPath(run), 0},
  };
  if (FileExists(run.maskListPath)) {
    files.push_back({run.maskListPath, "the free-file list " + run.maskListPath, 0});
  }
  auto output = [&files](const Text& path, int group) {
    files.push_back({path, path, group});
    const std::string temporary = ReplacementName(path);
    files.push_back({temporary, temporary, group});
  };
  output(TopTenPath(run), 1);
  output(SecondTopTenPath(run), run.secondTopTen ? 2 : 1);
  output(parameter.outputPrefix + "SOLBRANE.TXT", 3);
  RefuseNameClashes(files);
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

void CreateOutput(const Run& run, TextWriter& writer, std::string_view path) {
  if (run.dryRun) {
    OpenDryRunWriter(writer, path, kListBufferSize);
  } else {
    OpenTextWriterOrStop(writer, path, WriteMode::Replace, kListBufferSize);
  }
}

// The end of an output: in place, or in a dry run told instead. TOPTEN.IND
// by its records, SOLBRANE.TXT line by line.
void FinishOutput(const Run& run, TextWriter& writer, bool records) {
  if (!run.dryRun) {
    CloseTextWriter(writer);
    return;
  }
  const std::string path = writer.path;
  const std::string bytes = DryRunWritten(writer);
  if (records) {
    DryRunLine("would write " + path + ": " + std::to_string(bytes.size() / kTopTenRecordSize) +
               " records");
  } else {
    DryRunLine("would write " + path + ":");
    DryRunAddedLines(bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line =
      FrameStart({kSolbraneName, kSolbraneUsage, kSolbraneOptions, DryRun}, argc, argv);
  SaveCursorShape();
  ShowCursor(false, 0, 0);
  RequireFile(kSettingsFileName, kSolbraneName);
  if (platform::ParamCount() != 1) {
    platform::ConsoleClearWindow();
    FatalStopAt(12, {kUsageLine});
  }

  Run run;
  run.dryRun = DryRun(line);
  run.parameter = SplitParameter(platform::ParamStr(1));
  for (const Text& warning : UnreadFields(platform::ParamStr(1))) WarnAboutArgument(warning);
  NormalColours(run);
  platform::ConsoleClearWindow();
  ReadSettingsFile(kSolbraneName, HandleSettingsLine, &run);
  run.secondTopTen = WritesSecondTopTen(run);
  RefuseTakenNames(run);
  FreeMasks masks;
  ReadFreeMasks(run.maskListPath, masks);

  // Scan: the log as far as it reaches; its size when opened is the bar's
  // whole.
  const Text& logPath = run.parameter.logPath;
  RequireFile(logPath, kSolbraneName);
  InputFile logFile = OpenFoundInput(logPath, kSolbraneName);
  DownloadTable table;
  ProgressBar bar;
  ScanResult scan;
  {
    TextReader log;
    OpenTextReaderOn(log, logFile.fd, logPath, kListBufferSize);
    StartStageBar(run, bar, kScanRow, "Scanning ");
    ScanPlan plan = PlanTransferScan(ScanSettingsFromEnvironment(), logFile.size, UsableCores());
    scan = ScanTransferLog(log, logFile.size, table, &bar, plan);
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

  // Output files, begun once DIR.IND is open.
  Text indexPath = IndexPath(run);
  RequireFile(indexPath, kSolbraneName);
  DirIndex index;
  OpenDirIndex(index, indexPath);
  TakeRunLock(kSolbraneName);
  Outputs outputs;
  SetStopCleanup(DiscardOutputs, &outputs);
  CreateOutput(run, outputs.topTen, TopTenPath(run));
  const bool second = run.secondTopTen;
  if (second) CreateOutput(run, outputs.secondTopTen, SecondTopTenPath(run));
  CreateOutput(run, outputs.list, run.parameter.outputPrefix + "SOLBRANE.TXT");
  Text title = ListTitle(scan.sinceDate, TodayString(), TimeString());
  for (const Text& line : ListTitleBlock(title)) WriteTextLine(outputs.list, line);

  // Listing.
  StartStageBar(run, bar, kListingRow, "Updating ");
  ListingOutputs listing{&outputs.topTen, second ? &outputs.secondTopTen : nullptr, &outputs.list};
  ListingResult listed = WriteListing(table, run.parameter.threshold, PackedDate(scan.sinceDate),
                                      index, masks, listing, &bar);
  CloseDirIndex(index);
  FinishOutput(run, outputs.topTen, true);
  if (second) FinishOutput(run, outputs.secondTopTen, true);
  for (const Text& line : ListClosingBlock(listed.free > 0)) WriteTextLine(outputs.list, line);
  FinishOutput(run, outputs.list, false);
  if (run.dryRun) DryRunFlush();
  SetStopCleanup(nullptr, nullptr);

  FinishProgressBar(bar);
  platform::ConsoleNewLine();
  NormalColours(run);
  platform::ConsoleGotoXY(1, kEndRow);
  ProgramEnd(0);
}
