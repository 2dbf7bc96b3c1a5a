#include "prune_chunk.h"

namespace quorin {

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
    group.textEnd = last.textEnd;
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
    chunk.text.append(line);
    group.textEnd = chunk.text.size();
  }
  ++chunk.lines;
}

}  // namespace quorin
