#include "prune_chunk.h"

namespace quorin {

namespace {

// Adds a kept line to the chunk's runs. The lines that follow each other in
// the file up to it are its file run; while that is short they are copied
// into the last text run (which so takes the short runs one after the
// other), once it is long they are left in the file, in a run of their own.
void KeepLine(PruneChunk& chunk, std::string_view line) {
  const uint64_t size = line.size();
  if (chunk.kept == 0 || chunk.keptUpTo != chunk.bytes) {
    chunk.runFrom = chunk.bytes;
    chunk.runTextFrom = chunk.text.size();
    chunk.runInFile = false;
  }
  if (!chunk.runInFile && chunk.text.size() - chunk.runTextFrom + size > chunk.fileRunBytes) {
    // Long enough to be copied from the file: its lines so far leave the
    // text run they ended.
    const uint64_t copied = chunk.text.size() - chunk.runTextFrom;
    chunk.text.resize(chunk.runTextFrom);
    if (copied > 0) {
      KeptRun& last = chunk.runs.back();
      last.keptEnd -= copied;
      const uint64_t start = chunk.runs.size() > 1 ? chunk.runs[chunk.runs.size() - 2].keptEnd : 0;
      if (last.keptEnd == start) chunk.runs.pop_back();
    }
    KeptRun run;
    run.keptEnd = chunk.kept;  // its lines so far, then this one
    run.fileFrom = chunk.runFrom;
    run.inFile = true;
    chunk.runs.push_back(run);
    chunk.runInFile = true;
  } else if (!chunk.runInFile) {
    if (chunk.runs.empty() || chunk.runs.back().inFile) {
      KeptRun run;
      run.keptEnd = chunk.kept;
      run.textFrom = chunk.text.size();
      chunk.runs.push_back(run);
    }
    chunk.text.append(line);
  }
  chunk.runs.back().keptEnd += size;
  chunk.kept += size;
  chunk.keptUpTo = chunk.bytes + size;
}

}  // namespace

void AddChunkLine(PruneChunk& chunk, const WindowLimit& limit, std::string_view line,
                  size_t reserve) {
  if (chunk.groups.empty()) {
    chunk.groups.emplace_back();
    chunk.text.reserve(reserve);
  }
  const std::string_view view = VerdictView(line);
  int64_t stamp;
  if (limit.active && ReadLogonStamp(view, stamp)) {
    const StampGroup& last = chunk.groups.back();
    StampGroup group;
    group.stamped = true;
    group.stamp = stamp;
    group.newest = last.stamped && last.newest > stamp ? last.newest : stamp;
    // The newest stamp is at least the chunk's own: too old here is too old.
    group.gone = TooOld(limit, group.newest, stamp);
    group.firstLine = chunk.lines;
    group.keptEnd = last.keptEnd;
    // The lines before the first stamp are often none: that group is reused.
    if (!last.stamped && last.lines == 0) {
      chunk.groups.back() = group;
    } else {
      chunk.groups.push_back(group);
    }
  }
  StampGroup& group = chunk.groups.back();
  ++group.lines;
  if (IsRemarkLine(view)) {
    ++group.remarks;
    chunk.remarkLines.push_back(chunk.lines);
  } else if (!group.gone) {
    if (chunk.fileRunBytes > 0) {
      KeepLine(chunk, line);
    } else {
      chunk.text.append(line);  // every run copied: the text is the kept bytes
      chunk.kept = chunk.text.size();
    }
    group.keptEnd = chunk.kept;
  }
  chunk.bytes += line.size();
  ++chunk.lines;
}

}  // namespace quorin
