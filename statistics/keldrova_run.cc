#include "keldrova_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "append_journal.h"
#include "archive_update.h"
#include "console.h"
#include "dry_run.h"
#include "frame.h"
#include "host_names.h"
#include "input_file.h"
#include "parallel_scan.h"
#include "progress.h"
#include "run_journal.h"
#include "run_lock.h"
#include "speaker.h"
#include "system.h"
#include "taken_blocks.h"
#include "tally_chunks.h"
#include "web_report.h"

namespace quorin {

namespace {

constexpr int kProgressEvery = 50;

// KV_UNK.LST's blocks are taken ahead of its lines, a step at a time: a log
// of unknown lines only writes as much as it reads, and a write into blocks
// already taken costs much less than one that takes them as it goes. A step
// reaches no further than the rest of the log would if it were all unknown
// lines, so such a log ends with no block to spare (the cut that gives spare
// blocks up costs milliseconds on a file just written). The file's size
// stays that of its lines; blocks past it are given up at the end, and by
// the cut after a failed write.
constexpr uint64_t kUnknownListStep = 4u << 20;

// Blocks for bytes more after what the list holds, from room (where the
// blocks taken so far end) on, and as far ahead as logLeft (the log's bytes
// still to come) allows. Where they cannot be taken (a full disk, a file
// system without it) the writes take their own, as always.
void TakeUnknownListRoom(TextAppender& list, size_t bytes, uint64_t logLeft, uint64_t& room) {
  uint64_t end = list.size + list.writer.filled + bytes;
  if (end <= room) return;
  uint64_t from = std::max(room, list.size);
  uint64_t upTo = end + std::min(kUnknownListStep, logLeft);
  if (!TakeBlocksAhead(list.writer.fd, from, upTo - from)) upTo = UINT64_MAX;
  room = upTo;
}

// Gives up the blocks taken past the list's lines (a cut to its own size).
void GiveUpUnknownListRoom(TextAppender& list, uint64_t room) {
  if (!TextAppenderOpen(list) || room <= list.size) return;
  FlushTextAppender(list);
  struct stat info;
  if (fstat(list.writer.fd, &info) != 0 || static_cast<uint64_t>(info.st_size) != list.size) return;
  // Where the cut fails the blocks stay taken; the lines are all there.
  GiveUpBlocksPast(list.writer.fd, static_cast<uint64_t>(info.st_size));
}

// Joins without adding a separator, so the setting has to end with its own: "LOGS/" gives
// "LOGS/CALLERS", while "LOGS" would give "LOGSCALLERS". An empty directory means the current one.
std::string LogPath(const KeldrovaRun& run, std::string_view name) {
  std::string path = run.logDirectory;
  path += name;
  return path;
}

bool HandleSettingsLine(int lineNumber, const Text& line, void* context) {
  KeldrovaRun& run = *static_cast<KeldrovaRun*>(context);
  HandleCommonSettingsLine(lineNumber, line, run.settings, kProgramName);
  switch (lineNumber) {
    case kLogDirectoryLine:
      run.logDirectory = SettingsText(line, kMaxPath);
      break;
    case kFirstKeptNameLine:
      run.settingsName45 = SettingsText(line, kMaxFileName);
      break;
    case kSecondKeptNameLine:
      run.settingsName87 = SettingsText(line, kMaxFileName);
      break;
    default:
      break;
  }
  return lineNumber >= kTitleColourLine;
}

// Only the log directory, without drawing anything: the names and the inputs
// of the log directory are checked before anything is created.
bool TakeLogDirectory(int lineNumber, const Text& line, void* context) {
  if (lineNumber == kLogDirectoryLine)
    static_cast<KeldrovaRun*>(context)->logDirectory = SettingsText(line, kMaxPath);
  return lineNumber >= kLogDirectoryLine;
}

// A file the run writes, with the name its messages show; a web file's
// name and its temporary are one output.
struct Claimed {
  std::string path;
  std::string shown;
  // Claims with equal numbers are not compared with each other; 0 is the report, the web files
  // count from 1.
  int output;
};

// Creating an output file truncates it: one that is also one of the run's
// own files (a typed "keldrova callers") would lose that file, and two
// outputs of one name would overwrite each other, so such a name is refused
// before anything is created.
void RefuseTakenNames(KeldrovaRun& run) {
  std::vector<Claimed> claimed;
  if (platform::ParamCount() >= 1 && platform::ParamStr(1) != kStandardOutputArgument) {
    run.outputName = OutputFileName(platform::ParamStr(1));
    claimed.push_back({run.outputName, run.outputName, 0});
    claimed.push_back({ReplacementName(run.outputName), run.outputName, 0});
  }
  int output = 1;
  for (const WebFile* file : {&run.web.html, &run.web.json}) {
    if (file->name.empty() || file->name == kStandardOutputName) continue;
    std::string shown = platform::ArgumentToCp437(file->name);
    claimed.push_back({file->name, shown, output});
    claimed.push_back({ReplacementName(file->name), shown, output++});
  }
  if (claimed.empty()) return;
  const std::string ownFiles[] = {kSettingsFileName,
                                  LogPath(run, kCallerLogName),
                                  LogPath(run, kGraphFileName),
                                  ReplacementName(LogPath(run, kGraphFileName)),
                                  kUnknownListName,
                                  JournalName(kProgramName),
                                  RunLockName(kProgramName)};
  auto refuse = [](const Claimed& file, const std::string& other) {
    FatalStop({"", "I can't use output file \"" + file.shown + "\"!  It is the same file as " +
                       other + "."});
  };
  for (size_t i = 0; i < claimed.size(); ++i) {
    for (const std::string& own : ownFiles) {
      if (SameHostFile(claimed[i].path, own)) refuse(claimed[i], own);
    }
    for (size_t j = i + 1; j < claimed.size(); ++j) {
      if (claimed[i].output != claimed[j].output &&
          SameHostFile(claimed[i].path, claimed[j].path)) {
        refuse(claimed[j], claimed[i].shown);
      }
    }
  }
}

// The run's own files against each other: KARDUN.CFG and CALLERS are only
// read, STATGRAF.DAT and KV_UNK.LST are appended to (STATGRAF.DAT through
// its temporary), so one of them that is also another (a link) would get
// lines appended or be read as the log.
void RefuseOwnNameClashes(const KeldrovaRun& run) {
  const std::string callers = LogPath(run, kCallerLogName);
  const std::string graph = LogPath(run, kGraphFileName);
  const std::string graphTemporary = ReplacementName(graph);
  const RunFile files[] = {{kSettingsFileName, kSettingsFileName, 0},
                           {callers, callers, 0},
                           {graph, graph, 1},
                           {graphTemporary, graphTemporary, 1},
                           {kUnknownListName, kUnknownListName, 2}};
  RefuseNameClashes(files);
}

// The inputs must be regular files, checked before anything is created: a
// FIFO or a device would hang the run or feed it an endless stream. CALLERS
// is kept open for the scan; a missing one stops there, after the output
// file and STATGRAF.DAT, as always. STATGRAF.DAT is read back for the web
// files.
void CheckInputs(KeldrovaRun& run) {
  const std::string callers = LogPath(run, kCallerLogName);
  if (FileExists(callers)) run.callers = OpenFoundInput(callers, kProgramName);
  const std::string graph = LogPath(run, kGraphFileName);
  if (run.web.Any() && FileExists(graph)) {
    close(OpenFoundInput(graph, kProgramName, "opening").fd);
  }
}

void CreateOutputFile(KeldrovaRun& run) {
  if (platform::ParamStr(1) == kStandardOutputArgument) {
    run.outputName = kStandardOutputArgument;
    if (InDryRun()) {
      OpenDryRunWriter(run.output, "standard output");
    } else if (!OpenStandardOutputWriter(run.output)) {
      FatalStop({"", "I can't open output file \"" + run.outputName + "\"!"});
    }
    run.reportToFile = true;
    return;
  }
  if (!OpenOutputWriter(run.output, run.outputName)) {
    FatalStop({"", "I can't open output file \"" + run.outputName + "\"!"});
  }
  run.reportToFile = true;
}

// A stop removes what the run has begun: yesterday's outputs stay.
void DiscardOutputs(void* context) {
  KeldrovaRun& run = *static_cast<KeldrovaRun*>(context);
  DiscardTextWriter(run.output);
  DiscardTextWriter(run.graph);
  DiscardWebFiles(run.web);
}

// Writes out and closes an output; a replacement's temporary stays for
// PutInPlace.
void Complete(TextWriter& writer) {
  if (writer.target.empty()) {
    CloseTextWriter(writer);
  } else if (!FinishTextReplacement(writer)) {
    IoErrorStop("writing", writer.path, errno);
  }
}

void PutInPlace(TextWriter& writer) {
  if (writer.target.empty()) return;
  std::string names = writer.path + " to " + writer.target;
  if (!CommitTextReplacement(writer)) IoErrorStop("renaming", names, errno);
}

// A dry run's account: the lines STATGRAF.DAT and KV_UNK.LST would get,
// then the files that would be written.
void TellDryRun(KeldrovaRun& run) {
  if (run.graph.fd >= 0) {
    const std::string path = run.graph.path;
    const std::string line = DryRunWritten(run.graph);
    DryRunLine("would append to " + path + ":");
    DryRunAddedLines(line);
  }
  if (!run.unknownLines.empty()) {
    DryRunLine("would append to " + std::string(kUnknownListName) + ":");
    DryRunAddedLines(run.unknownLines);
  }
  if (run.reportToFile) {
    DryRunLine(run.outputName == kStandardOutputArgument
                   ? std::string("would write the report to standard output")
                   : "would write the report to " + run.outputName);
  }
  for (const WebFile* file : {&run.web.html, &run.web.json}) {
    if (file->name.empty()) continue;
    DryRunLine(file->name == kStandardOutputName
                   ? std::string("would write ") +
                         (file == &run.web.html ? "the HTML" : "the JSON") + " to standard output"
                   : "would write " + platform::ArgumentToCp437(file->name));
  }
  DryRunFlush();
}

void LeaveAtEscape(void* context) {
  PutOutputsInPlace(*static_cast<KeldrovaRun*>(context));
}

}  // namespace

bool ReportToStandardOutput(const CommandLine& line) {
  return !line.arguments.empty() && line.arguments[0] == kStandardOutputArgument;
}

bool DataOnStandardOutput(const CommandLine& line) {
  // Asked first: it also starts the dry run.
  const bool dryRun = DryRunAsked(line, kKeldrovaOptions);
  return dryRun || ReportToStandardOutput(line) || WebFileOnStandardOutput(line);
}

// The cut comes after the upper-casing and counts the directories too, so a long path shortens the
// name itself. A trailing slash leaves nothing to upper-case.
Text OutputFileName(std::string_view argument) {
  size_t slash = argument.find_last_of("/\\");
  size_t last = slash == std::string_view::npos ? 0 : slash + 1;
  Text name(argument.substr(0, last));
  name += UpperCase(argument.substr(last));
  return Cut(name, kMaxPath);
}

void StartRun(KeldrovaRun& run) {
  SaveCursorShape();
  ShowCursor(false, 0, 0);
  RequireFile(kSettingsFileName, kProgramName);
  ReadSettingsFile(kProgramName, TakeLogDirectory, &run);
  RefuseTakenNames(run);
  RefuseOwnNameClashes(run);
  CheckInputs(run);
  TakeRunLock(kProgramName);
  OpenRunArchive(run);
  run.logDirectory.clear();
  SetStopCleanup(DiscardOutputs, &run);
  OpenWebFiles(run.web);
  if (platform::ParamCount() >= 1) CreateOutputFile(run);
  if (run.utf8 && !run.reportToFile) {
    WarnAboutArgument("--utf8 is ignored: the report pages go to no file");
  }
  for (int i = 2; i <= platform::ParamCount(); ++i) {
    WarnAboutArgument(Quoted(platform::ParamStr(i)) + " is ignored: the report takes one file");
  }
  // A dry run's screen is hidden: no key is awaited there either.
  run.unattended = (run.web.Any() || InDryRun()) && !run.reportToFile;
  ReadSettingsFile(kProgramName, HandleSettingsLine, &run);
  const std::string graphPath = LogPath(run, kGraphFileName);
  if (InDryRun()) {
    // No journal: an interrupted run is left for a real run to take back.
    // The graph line is kept in memory.
    if (!PeriodReport(run)) OpenDryRunWriter(run.graph, graphPath);
    return;
  }
  // The lines of a run that never ended are taken back, so this run's are
  // there once.
  const std::vector<std::string> undone = UndoInterruptedAppends(JournalName(kProgramName));
  if (!undone.empty()) {
    std::string names = undone[0];
    for (size_t i = 1; i < undone.size(); ++i) names += " and " + undone[i];
    platform::ConsoleGotoXY(1, 3);
    TellOfInterruptedRun("KELDROVA's last run was interrupted: its lines in " + names +
                         " are taken back.");
  }
  JournalAppends(JournalName(kProgramName), {graphPath, kUnknownListName});
  // The graph line goes to a copy, so a run that stops leaves the old file
  // (or none) and a reader never sees a part of a line. A period of the
  // archive adds no line.
  if (!PeriodReport(run)) OpenTextWriterOrStop(run.graph, graphPath, WriteMode::AppendReplace);
}

void ScanCallerLog(KeldrovaRun& run) {
  std::string logPath = LogPath(run, kCallerLogName);
  if (run.callers.state != InputState::Open) {
    RequireFile(logPath, kProgramName);
    run.callers = OpenFoundInput(logPath, kProgramName);
  }
  TextReader reader;
  OpenTextReaderOn(reader, run.callers.fd, logPath);
  run.callers.fd = -1;  // the reader's now
  run.linesRead = 0;
  run.bytesRead = 0;
  run.logSize = run.callers.size;

  const CommonSettings& colours = run.settings;
  platform::ConsoleGotoXY(1, 12);
  platform::ConsoleWrite("Scanning ");
  ProgressBar bar;
  StartProgressBar(bar, platform::kScreenColumns + 1 - platform::ConsoleWhereX(), colours.barColour,
                   colours.labelBackground, colours.normalForeground, colours.normalBackground);
  ShowCursor(false, 0, 0);

  // The lines are tallied in chunks, on as many threads as the scan plans,
  // and merged in file order; the bar is drawn as the merged part grows.
  // Each merge writes its unknown lines out, so KV_UNK.LST holds those of
  // every chunk merged, whenever the run stops. A chunk covers no more of
  // the log than its unknown lines can fill without passing their limit, so
  // that a log of nothing else is still tallied on every thread in whole
  // chunks, not merged in parts in file order.
  const ScanSettings knobs = ScanSettingsFromEnvironment();
  ScanPlan plan = PlanScan(knobs, run.logSize, UsableCores());
  CapChunkBytes(plan, knobs, kChunkLogBytes);
  uint64_t unknownRoom = 0;
  ScanTextLines<ChunkTallies>(
      reader, plan, kProgressEvery,
      [](ChunkTallies& chunk, std::string_view line) { return TallyChunkLine(chunk, line); },
      [&](ChunkTallies& chunk) {
        run.linesRead += chunk.linesRead;
        run.bytesRead += chunk.bytesRead;
        MergeChunkTallies(run.tallies, chunk);
        if (chunk.unknownText.empty()) return;
        if (InDryRun()) {
          run.unknownLines += chunk.unknownText;
          return;
        }
        if (!TextAppenderOpen(run.unknownList))
          OpenTextAppenderOrStop(run.unknownList, kUnknownListName);
        uint64_t logLeft = run.logSize > run.bytesRead ? run.logSize - run.bytesRead : 0;
        TakeUnknownListRoom(run.unknownList, chunk.unknownText.size(), logLeft, unknownRoom);
        AppendTextLines(run.unknownList, chunk.unknownText);
        FlushTextAppender(run.unknownList);
      },
      [&](uint64_t done) { AdvanceProgressBar(bar, done, run.logSize); });
  GiveUpUnknownListRoom(run.unknownList, unknownRoom);
  CloseTextAppender(run.unknownList);
  FinishProgressBar(bar);
  CloseTextReader(reader);
  SetColors(colours.normalForeground, colours.normalBackground);
  platform::ConsoleClearWindow();
}

ReportTarget ReportTargetOf(KeldrovaRun& run) {
  ReportTarget target =
      MakeReportTarget(run.reportToFile ? &run.output : nullptr, run.settings.normalForeground,
                       run.settings.normalBackground);
  target.unattended = run.unattended;
  target.utf8 = run.utf8;
  target.graph = PeriodReport(run) ? nullptr : &run.graph;
  target.leave = LeaveAtEscape;
  target.leaveContext = &run;
  return target;
}

void WriteWebFiles(KeldrovaRun& run) {
  if (!run.web.Any() || InDryRun()) return;
  GraphHistory history;
  const std::string graphPath = LogPath(run, kGraphFileName);
  if (!run.graph.target.empty()) {
    // The history with this run's line: the complete copy, not yet in place.
    Complete(run.graph);
    TextReader graph;
    OpenTextReaderOrStop(graph, run.graph.hostPath);
    history = ReadGraphHistory(graph);
  } else if (FileExists(graphPath)) {
    CloseTextWriter(run.graph);
    TextReader graph;
    OpenTextReaderOn(graph, OpenFoundInput(graphPath, kProgramName, "opening").fd, graphPath);
    history = ReadGraphHistory(graph);
  }
  WebReportInput input{run.tallies, history, run.linesRead, TodayNumber()};
  input.boardName = ReadBoardName();
  if (run.archive.options.Wanted()) {
    input.archiveName = platform::ArgumentToCp437(run.archive.options.name);
    input.trends = &run.archive.trends;
    input.period = run.archive.options.Period();
    input.periodFrom = run.archive.options.from;
    input.periodTo = run.archive.options.to;
  }
  FinishWebFiles(run.web, run.web.html.name.empty() ? "" : ReportHtml(input),
                 run.web.json.name.empty() ? "" : ReportJson(input));
}

void PutOutputsInPlace(KeldrovaRun& run) {
  if (InDryRun()) {
    TellDryRun(run);
    SetStopCleanup(nullptr, nullptr);
    return;
  }
  // All complete before any replaces its old file.
  if (run.reportToFile) Complete(run.output);
  Complete(run.graph);
  PutInPlace(run.output);
  PutInPlace(run.graph);
  PutWebFilesInPlace(run.web);
  SetStopCleanup(nullptr, nullptr);
}

void EndRun(KeldrovaRun& run) {
  PutOutputsInPlace(run);
  if (run.reportToFile && !InDryRun())
    platform::Delay(2000);  // the summary stays readable for a moment
  platform::ConsoleGotoXY(1, 20);
  ProgramEnd(0);
}

}  // namespace quorin
