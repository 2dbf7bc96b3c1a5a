// The rebuild of a log cut into chunks that threads work on alone, merged in
// file order. A line's verdict needs two things from the lines above it: the
// newest stamp so far and the current stamp (the last stamped line's). So a
// chunk keeps its lines in groups, one per stamped line (and one for the
// lines before its first stamp, which take the stamp carried in), each with
// its stamp, the newest stamp of the chunk up to it and its kept lines; the
// merge, given the two stamps carried from the chunks before, decides each
// group at once and writes its lines, then carries the stamps on.
#pragma once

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
  size_t textEnd = 0;  // where its kept lines end in the chunk's text
};

struct PruneChunk {
  std::string text;                   // the lines not removed alone, each with its own end
  std::vector<StampGroup> groups;     // in file order
  std::vector<uint64_t> remarkLines;  // chunk line indices of the remark lines
  uint64_t lines = 0;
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
};

// Merges a chunk: keep(std::string_view) gets the kept lines in order (runs
// of whole lines with their own ends), and progress(const PruneCounts&) the
// counts as they stand at every line whose number is a multiple of
// progressEvery, as the line-by-line run shows them.
template <typename Keep, typename Progress>
void MergePruneChunk(PruneMerge& merge, const PruneChunk& chunk, unsigned progressEvery,
                     Keep&& keep, Progress&& progress) {
  AgeWindow& window = merge.window;
  PruneCounts& counts = merge.counts;
  size_t textStart = 0, runStart = 0;  // the run of kept text not yet handed on
  size_t remarksBefore = 0;            // remark lines of the groups before
  for (const StampGroup& group : chunk.groups) {
    if (group.stamped) {
      window.current = group.stamp;
      if (group.newest > window.newest) window.newest = group.newest;
    }
    const bool removed = group.gone || TooOld(window.limit, window.newest, window.current);
    if (removed) {
      if (textStart > runStart) {
        keep(std::string_view(chunk.text).substr(runStart, textStart - runStart));
      }
      runStart = group.textEnd;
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
    textStart = group.textEnd;
  }
  if (textStart > runStart) {
    keep(std::string_view(chunk.text).substr(runStart, textStart - runStart));
  }
}

}  // namespace quorin
