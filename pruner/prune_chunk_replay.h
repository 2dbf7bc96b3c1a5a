// For tests and the fuzz harness: raw lines (each with its own end) pruned
// one by one (RemoveLine on each line's VerdictView) and the same lines cut
// into chunks, each worked on alone and merged in order, as the run does,
// with what each hands on: the kept text and the counts shown at every
// progressEvery-th line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "prune_chunk.h"

namespace quorin {

struct PruneReplay {
  std::string kept;
  std::vector<PruneCounts> shown;
  PruneCounts counts;
};

inline bool operator==(const PruneCounts& a, const PruneCounts& b) {
  return a.lines == b.lines && a.saved == b.saved && a.purged == b.purged;
}

inline bool operator==(const PruneReplay& a, const PruneReplay& b) {
  return a.kept == b.kept && a.shown == b.shown && a.counts == b.counts;
}

inline PruneReplay PruneLineByLine(const WindowLimit& limit,
                                   const std::vector<std::string_view>& lines,
                                   unsigned progressEvery) {
  PruneReplay out;
  AgeWindow window;
  window.limit = limit;
  for (std::string_view line : lines) {
    ++out.counts.lines;
    if (RemoveLine(window, VerdictView(line))) {
      ++out.counts.purged;
    } else {
      ++out.counts.saved;
      out.kept.append(line);
    }
    if (out.counts.lines % progressEvery == 0) out.shown.push_back(out.counts);
  }
  return out;
}

// starts: the line indices where chunks begin after the first (ascending);
// fileRunBytes: the chunks' (runs longer than it are copied from the lines
// as one file).
inline PruneReplay PruneInChunks(const WindowLimit& limit,
                                 const std::vector<std::string_view>& lines,
                                 const std::vector<size_t>& starts, unsigned progressEvery,
                                 uint64_t fileRunBytes = 0) {
  std::string file;
  for (std::string_view line : lines) file.append(line);
  PruneReplay out;
  PruneMerge merge;
  merge.window.limit = limit;
  size_t next = 0;
  for (size_t chunkIndex = 0; chunkIndex <= starts.size(); ++chunkIndex) {
    size_t end = chunkIndex < starts.size() ? starts[chunkIndex] : lines.size();
    PruneChunk chunk;
    chunk.fileRunBytes = fileRunBytes;
    for (; next < end && next < lines.size(); ++next) AddChunkLine(chunk, limit, lines[next], 64);
    MergePruneChunk(
        merge, chunk, progressEvery, [&](std::string_view text) { out.kept.append(text); },
        [&](uint64_t offset, uint64_t size) { out.kept.append(file, offset, size); },
        [&](const PruneCounts& shown) { out.shown.push_back(shown); });
  }
  out.counts = merge.counts;
  return out;
}

}  // namespace quorin
