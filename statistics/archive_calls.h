// The calls of a caller log as the archive keeps them, and how a call seen
// again is told apart and merged.
//
// A call is a logon line with a logon stamp (" @ ") and every line after it
// up to the next such line: its events, and any line the host wrote between
// two calls (a rejected speed, a logon line without a stamp, an unknown
// line), which so stays with the call above it, where the tallies meet it.
// Lines above a log's first stamped logon line belong to no call yet: the
// host writes the next call above them, and they are archived with it.
//
// A call is known by its logon line and its occurrence among identical
// logon lines of one log (0 for the first, 1 for a second, ...). Seen again,
// by a later run or after MOSSGARD, its lines are merged: the archive keeps
// every line any run saw of it, so a call that gained its logoff line gets
// it, and remark lines pruned since stay.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "caller_log.h"

namespace quorin {

// A 64-bit hash of a line's bytes.
uint64_t LineHash(std::string_view line);

// A hash of a sequence of line hashes, in order, with its length; two
// sequences hashed apart are joined exactly (Join).
struct SequenceHash {
  uint64_t hash = 0;
  uint64_t count = 0;
  void Add(uint64_t lineHash);
  void Join(const SequenceHash& after);
};

// True for a logon line with a logon stamp: the line that begins a call;
// with the line's kind already known.
bool BeginsCall(std::string_view line);
inline bool BeginsCall(std::string_view line, CallerLineKind kind) {
  return kind == CallerLineKind::Logon && LogonStampColumn(line) > 0;
}
// True for a remark line (MOSSGARD removes them).
bool IsRemarkLine(std::string_view line);

// Calls are compared in groups, the segments: a segment begins at a call
// whose logon line's hash is a multiple of kSegmentCalls (on average that
// many calls a segment), so a segment's bounds depend on its own lines only
// and a log that grew at the top, or lost its remark lines, has the same
// segments further down. A segment whose lines the archive has seen as
// they stand (or, without remark lines, whose other lines it has seen) is
// skipped whole.
constexpr uint64_t kSegmentCalls = 512;
inline bool BeginsSegment(uint64_t logonHash) {
  return logonHash % kSegmentCalls == 0;
}

// The merge of two versions of one call (the archived one first): every
// line either holds, in order. When the lines other than remarks of one are
// among those of the other, in order, the result is the longer one with the
// remark lines of both: after each line, the longer of the two runs of
// remarks that follow it. Otherwise (lines that neither explains) the one
// with more lines other than remarks is kept, the archived one on a tie.
std::vector<std::string_view> MergeCallVersions(const std::vector<std::string_view>& archived,
                                                const std::vector<std::string_view>& seen);

// The lines of a call's text as the archive stores it (each ended by CR LF).
std::vector<std::string_view> SplitCallText(std::string_view text);
std::string JoinCallLines(const std::vector<std::string_view>& lines);

}  // namespace quorin
