/*
 * Adds the calls of a caller log to the archive by hashing the log into segments and writing only
 * those whose hash the archive lacks. The first reading fills KnownSegments; the second looks each
 * segment up there by its full hash, so both must cut segments at the same lines. Each call of an
 * unknown segment is inserted, merged into its archived version or just marked as seen, and the
 * dates touched on the way are handed to RecomputeDays before the commit. The closing summary
 * shows the counts that this leaves in the run.
 */
#include "archive_update.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "archive.h"
#include "archive_calls.h"
#include "caller_log.h"
#include "console.h"
#include "format.h"
#include "frame.h"
#include "parallel_scan.h"
#include "report.h"
#include "settings.h"
#include "system.h"
#include "textfile.h"
#include "web_report.h"

namespace quorin {

namespace {

// --- the first reading: the segments and whether the archive holds them ---

// A run of lines of a chunk: the lines before its first call (which belong
// to the segment before the chunk), or those from a call that begins a
// segment, or from the chunk's first call, up to the next such call.
struct SegmentPiece {
  // Set without beginsSegment for a chunk's first call at no segment boundary: the chunk cannot
  // tell whether a call began in an earlier one, so the merge decides.
  bool beginsCall = false;
  bool beginsSegment = false;
  SequenceHash full, core;  // every line; the lines other than remarks
};

struct SegmentChunk {
  std::vector<SegmentPiece> pieces;
  bool sawCall = false;
  int64_t lines = 0;
};

// Sees nothing but its own chunk, so chunks can be hashed independently and joined later. A chunk
// of a remark, a call at no boundary and a call at a boundary gives three pieces.
void SegmentLine(SegmentChunk& chunk, std::string_view line) {
  ++chunk.lines;
  uint64_t hash = LineHash(line);
  CallerLineKind kind = ClassifyCallerLine(line);
  if (BeginsCall(line, kind)) {
    bool segment = BeginsSegment(hash);
    if (!chunk.sawCall || segment) {
      chunk.pieces.push_back({true, segment, {}, {}});
      chunk.sawCall = true;
    }
  }
  // Lines ahead of the chunk's first call go into a piece with both flags false, which the merge
  // joins to the segment still open.
  if (chunk.pieces.empty()) chunk.pieces.emplace_back();
  SegmentPiece& piece = chunk.pieces.back();
  piece.full.Add(hash);
  if (kind != CallerLineKind::Remark) piece.core.Add(hash);
}

// The segments that the archive holds as they stand: their calls are
// skipped, and counted as met by this run (their cores) when an identical
// logon line elsewhere in the log looks for its occurrence.
struct KnownSegments {
  std::unordered_set<uint64_t> full, core;
  // Decides whether the log is read a second time at all.
  bool anyUnknown = false;
};

struct SegmentScan {
  Statement held;
  bool started = false;  // a call has begun: the lines before belong to none
  SegmentPiece open;
  KnownSegments known;
  int64_t lines = 0;
};

// The database's integers are signed, so the hash is stored with its bits unchanged: the highest
// uint64_t becomes -1, and WriteCall casts it back before comparing.
int64_t Signed(uint64_t hash) {
  return static_cast<int64_t>(hash);
}

// The table holds full and core hashes alike, so a segment that has lost all its remarks since it
// was stored is still found: its full hash now equals the stored core. A remark added or altered
// makes the segment unknown.
void FinishSegment(SegmentScan& scan) {
  BindInt(scan.held, 1, Signed(scan.open.full.hash));
  bool held = Step(scan.held);
  Reset(scan.held);
  if (held) {
    scan.known.full.insert(scan.open.full.hash);
    scan.known.core.insert(scan.open.core.hash);
  } else {
    scan.known.anyUnknown = true;
  }
}

// Chunks must come in the order of the log, since Join appends one run of lines to another.
void MergeSegmentChunk(SegmentScan& scan, const SegmentChunk& chunk) {
  scan.lines += chunk.lines;
  for (const SegmentPiece& piece : chunk.pieces) {
    // The first call of the log begins a segment even at no boundary; a later piece of that kind
    // merely continues the open one. Pieces before any call fall through both branches and are
    // dropped.
    if (piece.beginsSegment || (piece.beginsCall && !scan.started)) {
      if (scan.started) FinishSegment(scan);
      scan.open = piece;
      scan.started = true;
    } else if (scan.started) {
      scan.open.full.Join(piece.full);
      scan.open.core.Join(piece.core);
    }
  }
}

// --- the second reading: the calls of the segments the archive lacks ---

struct CallWriter {
  // Both references must outlive the writer, and the statements are usable only after
  // PrepareWriter.
  Archive& archive;
  const KnownSegments& known;
  Statement find, insert, change, touch, segment;
  std::set<std::string> dates;  // whose figures change
  int64_t added = 0, changed = 0;
};

void PrepareWriter(CallWriter& writer) {
  Archive& archive = writer.archive;
  // IS rather than = for the date, because a call whose date does not read is stored with NULL,
  // which = would never match.
  Prepare(archive, writer.find,
          "SELECT id, occurrence, seen_run, segment, lines FROM calls "
          "WHERE date IS ?1 AND time = ?2 AND logon = ?3 ORDER BY occurrence");
  Prepare(archive, writer.insert,
          "INSERT INTO calls (date, time, caller, speed, logon, occurrence, lines, line_count, "
          "remark_count, first_run, changed_run, seen_run, segment) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?10, ?11)");
  Prepare(archive, writer.change,
          "UPDATE calls SET lines = ?1, line_count = ?2, remark_count = ?3, changed_run = ?4, "
          "seen_run = ?4, segment = ?5 WHERE id = ?6");
  Prepare(archive, writer.touch, "UPDATE calls SET seen_run = ?1, segment = ?2 WHERE id = ?3");
  // IGNORE lets a hash already there pass, as when a segment without remarks has equal full and
  // core hashes.
  Prepare(archive, writer.segment, "INSERT OR IGNORE INTO segments (hash) VALUES (?1)");
}

int64_t Remarks(const std::vector<std::string_view>& lines) {
  int64_t remarks = 0;
  for (std::string_view line : lines) remarks += IsRemarkLine(line);
  return remarks;
}

// The logon date as yyyy-mm-dd; "" when it does not read.
std::string CallDate(const LogonFields& fields) {
  if (fields.logonDate.size() != 8) return "";
  DayNumber day = ParseDate(kLogDatePicture, fields.logonDate);
  return day == NoDate ? "" : std::string(FormatDate("yyyy-mm-dd", day));
}

// The logon line before its date: the caller's name and town.
std::string_view CallerOf(std::string_view logon) {
  // The caller's part ends 10 columns before the stamp column: column 35 leaves the first 25
  // characters, and a column of 10 or less leaves an empty name.
  int column = LogonStampColumn(logon);
  size_t end = column > 10 ? static_cast<size_t>(column - 10) : 0;
  std::string_view caller = logon.substr(0, end);
  while (!caller.empty() && caller.back() == ' ') caller.remove_suffix(1);
  return caller;
}

// The first of the lines must be a logon line that parses, since the result is dereferenced
// unchecked; text is the same call with its line ends.
void InsertCall(CallWriter& writer, const std::vector<std::string_view>& lines,
                std::string_view text, int64_t occurrence, uint64_t segment) {
  std::string_view logon = lines.front();
  LogonFields fields = *ParseLogonLine(logon);
  std::string date = CallDate(fields);
  Statement& insert = writer.insert;
  // A call without a readable date is kept but adds no date to recompute.
  if (date.empty()) {
    BindNull(insert, 1);
  } else {
    BindText(insert, 1, date);
    writer.dates.insert(date);
  }
  BindText(insert, 2, fields.logonTime);
  BindText(insert, 3, CallerOf(logon));
  BindInt(insert, 4, static_cast<uint16_t>(fields.speed));
  BindText(insert, 5, logon);
  BindInt(insert, 6, occurrence);
  BindText(insert, 7, text);
  BindInt(insert, 8, static_cast<int64_t>(lines.size()));
  BindInt(insert, 9, Remarks(lines));
  // Fills first_run, changed_run and seen_run together.
  BindInt(insert, 10, writer.archive.run);
  BindInt(insert, 11, Signed(segment));
  Execute(insert);
  ++writer.added;
}

// One call of a segment the archive lacks: the archived call of that logon
// line not yet met by this run, merged with it, or a new call.
void WriteCall(CallWriter& writer, std::string_view text, uint64_t segment) {
  std::vector<std::string_view> lines = SplitCallText(text);
  std::string_view logon = lines.front();
  LogonFields fields = *ParseLogonLine(logon);
  std::string date = CallDate(fields);
  Statement& find = writer.find;
  if (date.empty()) {
    BindNull(find, 1);
  } else {
    BindText(find, 1, date);
  }
  BindText(find, 2, fields.logonTime);
  BindText(find, 3, logon);
  // One above the highest occurrence found, as the rows come in that order; 0 when there are none.
  int64_t next = 0, id = -1;
  std::string archived;
  const int64_t run = writer.archive.run;
  while (Step(find)) {
    next = ColumnInt(find, 1) + 1;
    // A row is met when this run has already written or touched it, or when its segment was
    // skipped as held. With occurrences 0 and 1 archived and the same logon line twice in an
    // unknown segment, the first call takes 0 and marks it, so the second takes 1.
    bool met = ColumnInt(find, 2) == run ||
               writer.known.core.contains(static_cast<uint64_t>(ColumnInt(find, 3)));
    if (met || id >= 0) continue;
    id = ColumnInt(find, 0);
    archived = ColumnText(find, 4);
  }
  Reset(find);
  if (id < 0) {
    InsertCall(writer, lines, text, next, segment);
    return;
  }
  // The old lines are views into archived, and the merged ones may be views into either version,
  // so both texts must live until the change is bound.
  std::vector<std::string_view> old = SplitCallText(archived);
  std::vector<std::string_view> merged = MergeCallVersions(old, lines);
  // Nothing new in the log's version: the row is marked as met and moved to the current segment,
  // but neither counted as changed nor its day recomputed.
  if (merged == old) {
    BindInt(writer.touch, 1, run);
    BindInt(writer.touch, 2, Signed(segment));
    BindInt(writer.touch, 3, id);
    Execute(writer.touch);
    return;
  }
  Statement& change = writer.change;
  BindText(change, 1, JoinCallLines(merged));
  BindInt(change, 2, static_cast<int64_t>(merged.size()));
  BindInt(change, 3, Remarks(merged));
  BindInt(change, 4, run);
  BindInt(change, 5, Signed(segment));
  BindInt(change, 6, id);
  Execute(change);
  if (!date.empty()) writer.dates.insert(date);
  ++writer.changed;
}

// The calls of one segment, gathered by the second reading.
struct PendingSegment {
  std::vector<std::string> calls;  // each call's lines, each ended by CR LF
  SequenceHash full, core;
};

void WriteSegment(CallWriter& writer, PendingSegment& segment) {
  // Nothing is gathered yet at the log's first call, nor at the end of a log without calls.
  if (segment.calls.empty()) return;
  if (!writer.known.full.contains(segment.full.hash)) {
    // Calls carry the core hash as their segment, which is what WriteCall later looks for in
    // known.core.
    for (const std::string& call : segment.calls) WriteCall(writer, call, segment.core.hash);
    for (uint64_t hash : {segment.full.hash, segment.core.hash}) {
      BindInt(writer.segment, 1, Signed(hash));
      Execute(writer.segment);
    }
  }
  // Cleared for held segments too, or their lines would run into the next one.
  segment = PendingSegment{};
}

void WriteCalls(CallWriter& writer, const std::string& logPath) {
  TextReader reader;
  OpenTextReaderOrStop(reader, logPath);
  PendingSegment segment;
  bool started = false;
  ForEachTextLineView(reader, [&](std::string_view line) {
    uint64_t hash = LineHash(line);
    if (BeginsCall(line)) {
      // The same rule as in MergeSegmentChunk. The finished segment is written before the new call
      // is appended, so this logon line counts towards the next hash.
      if (!started || BeginsSegment(hash)) WriteSegment(writer, segment);
      segment.calls.emplace_back();
      started = true;
    }
    if (!started) return;
    std::string& call = segment.calls.back();
    call += line;
    call += "\r\n";
    // Hashed without the CR LF added above, as in the first reading; otherwise no full hash would
    // match.
    segment.full.Add(hash);
    if (!IsRemarkLine(line)) segment.core.Add(hash);
  });
  // No logon line follows the last segment to close it.
  WriteSegment(writer, segment);
  CloseTextReader(reader);
}

// --- the archive's name against the run's other files ---

bool TakeLogDirectory(int lineNumber, const Text& line, void* context) {
  if (lineNumber == 28) *static_cast<Text*>(context) = SettingsText(line, kMaxPath);
  return lineNumber >= 28;
}

bool SameHostFile(std::string_view a, std::string_view b) {
  return platform::SameFile(platform::HostPath(a), platform::HostPath(b)) ||
         platform::FullPath(a) == platform::FullPath(b);
}

// The archive is written: one of the run's other files under its name would
// be ruined, so such a name is refused before anything is written.
void RefuseTakenArchiveName(const KeldrovaRun& run) {
  const std::string& name = run.archive.options.name;
  Text logDirectory;
  ReadSettingsFile(kProgramName, TakeLogDirectory, &logDirectory);
  std::vector<std::string> others = {kSettingsFileName, logDirectory + kCallerLogName,
                                     logDirectory + kGraphFileName, kUnknownListName};
  if (!run.outputName.empty()) others.push_back(run.outputName);
  // A web file is guarded under its replacement name as well; one without a name or sent to
  // standard output has no file to protect.
  for (const WebFile* file : {&run.web.html, &run.web.json}) {
    if (file->name.empty() || file->name == kStandardOutputName) continue;
    others.push_back(file->name);
    others.push_back(ReplacementName(file->name));
  }
  for (const std::string& other : others) {
    if (SameHostFile(name, other)) {
      FatalStop({"", "I can't use archive \"" + platform::ArgumentToCp437(name) +
                         "\"!  It is the same file as " + platform::ArgumentToCp437(other) + "."});
    }
  }
}

}  // namespace

void OpenRunArchive(KeldrovaRun& run) {
  if (!run.archive.options.Wanted()) return;
  RefuseTakenArchiveName(run);
  OpenArchive(run.archive.archive, run.archive.options.name);
}

// Shows counts set by ArchiveCallerLog, so it belongs after it.
void DrawArchiveSummary(const KeldrovaRun& run) {
  const ArchiveRun& state = run.archive;
  if (!state.options.Wanted()) return;
  auto plural = [](int64_t count, const char* one, const char* more) {
    return TrimLeading(FormatCount(count, 0)) + (count == 1 ? one : more);
  };
  std::string text = "The archive " + platform::ArgumentToCp437(state.options.name) + " holds " +
                     plural(state.calls, " call", " calls") +
                     "; this run: " + plural(state.callsAdded, " call added", " calls added") +
                     ", " + plural(state.callsChanged, " changed.", " changed.");
  platform::ConsoleGotoXY(1, 21);
  platform::ConsoleWriteLine(Cut(text, platform::kScreenColumns));
  if (!PeriodReport(run)) return;
  const ArchiveOptions& options = state.options;
  text = "This report covers the archive's calls ";
  text += options.from.empty() ? "up to " + options.to
          : options.to.empty() ? "from " + options.from
                               : "from " + options.from + " to " + options.to;
  text += ".";
  platform::ConsoleWriteLine(text);
}

void ArchiveCallerLog(KeldrovaRun& run) {
  ArchiveRun& state = run.archive;
  if (!state.options.Wanted()) return;
  Archive& archive = state.archive;
  std::string logPath = std::string(run.logDirectory) + kCallerLogName;
  RequireFile(logPath, kProgramName);

  SegmentScan scan;
  Prepare(archive, scan.held, "SELECT 1 FROM segments WHERE hash = ?1");
  {
    TextReader reader;
    OpenTextReaderOrStop(reader, logPath);
    ScanPlan plan = PlanScan(ScanSettingsFromEnvironment(), FileSizeOf(logPath), UsableCores());
    ScanTextLines<SegmentChunk>(
        reader, plan, 0,
        [](SegmentChunk& chunk, std::string_view line) { SegmentLine(chunk, line); },
        [&](SegmentChunk& chunk) { MergeSegmentChunk(scan, chunk); }, [](uint64_t) {});
    CloseTextReader(reader);
    // The merge closes a segment only when the next begins, so the last is looked up here.
    if (scan.started) FinishSegment(scan);
  }

  CallWriter writer{archive, scan.known, {}, {}, {}, {}, {}, {}, 0, 0};
  // With every segment held, the statements stay unprepared and both counts stay 0, yet the run's
  // row is still completed below.
  if (scan.known.anyUnknown) {
    PrepareWriter(writer);
    WriteCalls(writer, logPath);
    // Needs all the calls written first, as it works each day out from them.
    RecomputeDays(archive, writer.dates);
  }
  Statement finish;
  Prepare(
      archive, finish,
      "UPDATE runs SET log = ?1, lines = ?2, calls_added = ?3, calls_changed = ?4 WHERE id = ?5");
  BindText(finish, 1, logPath);
  BindInt(finish, 2, scan.lines);
  BindInt(finish, 3, writer.added);
  BindInt(finish, 4, writer.changed);
  BindInt(finish, 5, archive.run);
  Execute(finish);
  // One commit covers calls, day figures and the run's row, so none is kept without the others.
  CommitArchive(archive);
  state.callsAdded = writer.added;
  state.callsChanged = writer.changed;
  Statement count;
  // The highest id serves as the number of calls, which holds while ids are given without gaps;
  // coalesce gives 0 for an empty table.
  Prepare(archive, count, "SELECT coalesce(max(id), 0) FROM calls");  // no call is ever deleted
  if (Step(count)) state.calls = ColumnInt(count, 0);
  Reset(count);
  if (run.web.Any()) state.trends = ReadTrends(archive);
}

}  // namespace quorin
