// The rebuild of a log cut into chunks that threads work on alone, merged in
// file order. A line's verdict needs two things from the lines above it: the
// newest stamp so far and the current stamp (the last stamped line's). So a
// chunk keeps its lines in groups, one per stamped line (and one for the
// lines before its first stamp, which take the stamp carried in), each with
// its stamp, the newest stamp of the chunk up to it and its kept lines; the
// merge, given the two stamps carried from the chunks before, decides each
// group at once and writes its lines, then carries the stamps on. A long run
// of kept lines is not copied by the chunk but left where it is in the file,
// for the merge to copy from there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "prune.h"

namespace quorin {

struct PruneCounts {
  uint64_t lines = 0, saved = 0, purged = 0;
};

struct StampGroup {
  bool stamped = false;    // false: the lines before the chunk's first stamp
  int64_t stamp = 0;       // the current stamp of its lines
  int64_t newest = 0;      // the highest stamp of the chunk up to here
  bool gone = false;       // too old whatever came before: its text is not kept
  uint64_t firstLine = 0;  // the chunk's line index of its first line
  uint64_t lines = 0, remarks = 0;
  uint64_t keptEnd = 0;  // the chunk's kept bytes up to the end of its lines
};

// A run of a chunk's kept bytes: copied into its text (short runs of lines
// that follow each other in the file, one after the other), or left in the
// file (lines that follow each other there, longer than the chunk's
// fileRunBytes).
struct KeptRun {
  uint64_t keptEnd = 0;   // the chunk's kept bytes up to the run's end
  uint64_t fileFrom = 0;  // in the file: the chunk offset of its first byte
  size_t textFrom = 0;    // in the text: where it begins there
  bool inFile = false;
};

struct PruneChunk {
  std::string text;  // the short runs' lines, each with its own end
  // The lines not removed alone, in file order; none when fileRunBytes is
  // 0: the text then holds them all.
  std::vector<KeptRun> runs;
  std::vector<StampGroup> groups;     // in file order
  std::vector<uint64_t> remarkLines;  // chunk line indices of the remark lines
  uint64_t lines = 0;
  uint64_t bytes = 0;     // the chunk's bytes so far: the offset of its next line
  uint64_t kept = 0;      // of them kept so far
  uint64_t keptUpTo = 0;  // the chunk offset after its last kept line
  // The lines up to the last kept one that follow each other in the file:
  // where they begin in the chunk and in its text, and whether they are left
  // in the file.
  uint64_t runFrom = 0;
  size_t runTextFrom = 0;
  bool runInFile = false;
  uint64_t fileRunBytes = 0;  // set before its first line; 0: every run is copied
};

// The work for one line of a chunk, on its worker thread: a raw line, with
// its own end, judged by its VerdictView and kept byte for byte. reserve:
// the text room to take at the chunk's first line (about the chunk's size).
void AddChunkLine(PruneChunk& chunk, const WindowLimit& limit, std::string_view line,
                  size_t reserve);

// What the merge carries from chunk to chunk.
struct PruneMerge {
  AgeWindow window;
  PruneCounts counts;
  uint64_t offset = 0;  // the file offset of the next chunk
};

// Hands on the chunk's kept bytes from `from` up to `to`, in order: text(
// std::string_view) those in its text, file(uint64_t offset, uint64_t size)
// those left in the file at that offset. run: the index of the first run
// that may hold them, moved on.
template <typename Text, typename File>
void HandOnKept(const PruneChunk& chunk, uint64_t chunkOffset, uint64_t from, uint64_t to,
                size_t& run, Text& text, File& file) {
  if (chunk.fileRunBytes == 0) {
    if (from < to) text(std::string_view(chunk.text).substr(from, to - from));
    return;
  }
  for (; run < chunk.runs.size() && from < to; ++run) {
    const KeptRun& kept = chunk.runs[run];
    const uint64_t start = run == 0 ? 0 : chunk.runs[run - 1].keptEnd;
    if (kept.keptEnd <= from) continue;
    const uint64_t at = from - start, size = std::min(to, kept.keptEnd) - from;
    if (kept.inFile) {
      file(chunkOffset + kept.fileFrom + at, size);
    } else {
      text(std::string_view(chunk.text).substr(kept.textFrom + at, size));
    }
    from += size;
    if (from < kept.keptEnd) break;  // the rest of the run is for the next call
  }
}

// Merges a chunk: text and file get the kept lines in order (runs of whole
// lines with their own ends, as HandOnKept gives them), and progress(const
// PruneCounts&) the counts as they stand at every line whose number is a
// multiple of progressEvery, as the line-by-line run shows them.
template <typename Text, typename File, typename Progress>
void MergePruneChunk(PruneMerge& merge, const PruneChunk& chunk, unsigned progressEvery,
                     Text&& text, File&& file, Progress&& progress) {
  AgeWindow& window = merge.window;
  PruneCounts& counts = merge.counts;
  size_t run = 0;
  auto keep = [&](uint64_t from, uint64_t to) {
    HandOnKept(chunk, merge.offset, from, to, run, text, file);
  };
  uint64_t textStart = 0, runStart = 0;  // the kept bytes not yet handed on
  size_t remarksBefore = 0;              // remark lines of the groups before
  for (const StampGroup& group : chunk.groups) {
    if (group.stamped) {
      window.current = group.stamp;
      if (group.newest > window.newest) window.newest = group.newest;
    }
    const bool removed = group.gone || TooOld(window.limit, window.newest, window.current);
    if (removed) {
      if (textStart > runStart) keep(runStart, textStart);
      runStart = group.keptEnd;
    }
    // The counts at every multiple of progressEvery among the group's lines.
    size_t remarkAt = remarksBefore;
    for (uint64_t next = (counts.lines / progressEvery + 1) * progressEvery;
         next <= counts.lines + group.lines; next += progressEvery) {
      const uint64_t taken = next - counts.lines;  // the group's lines up to that one
      while (remarkAt < chunk.remarkLines.size() &&
             chunk.remarkLines[remarkAt] < group.firstLine + taken) {
        ++remarkAt;
      }
      const uint64_t remarks = remarkAt - remarksBefore;
      PruneCounts shown = counts;
      shown.lines = next;
      shown.purged += removed ? taken : remarks;
      shown.saved += removed ? 0 : taken - remarks;
      progress(shown);
    }
    remarksBefore += group.remarks;
    counts.lines += group.lines;
    counts.purged += removed ? group.lines : group.remarks;
    counts.saved += removed ? 0 : group.lines - group.remarks;
    textStart = group.keptEnd;
  }
  if (textStart > runStart) keep(runStart, textStart);
  merge.offset += chunk.bytes;
}

}  // namespace quorin
