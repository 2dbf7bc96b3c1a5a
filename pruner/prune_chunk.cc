#include "prune_chunk.h"

namespace quorin {

namespace {

// Adds a kept line to the chunk's runs: to the last one if the line follows
// it in the file, else to a new one.
void KeepLine(PruneChunk& chunk, std::string_view line) {
  if (chunk.runs.empty() || chunk.keptUpTo != chunk.bytes) {
    KeptRun run;
    run.keptEnd = chunk.kept;
    run.fileFrom = chunk.bytes;
    run.textFrom = chunk.text.size();
    chunk.runs.push_back(run);
  }
  KeptRun& run = chunk.runs.back();
  if (!run.inFile) {
    const uint64_t copied = chunk.text.size() - run.textFrom;
    if (chunk.fileRunBytes > 0 && copied + line.size() > chunk.fileRunBytes) {
      // Long enough to be copied from the file: its lines so far go.
      chunk.text.resize(run.textFrom);
      run.inFile = true;
    } else {
      chunk.text.append(line);
    }
  }
  run.keptEnd += line.size();
  chunk.kept += line.size();
  chunk.keptUpTo = chunk.bytes + line.size();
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
