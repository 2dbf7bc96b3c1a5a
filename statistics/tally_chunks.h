// The tallies of a run of lines taken on its own, for the parallel scan, and
// their merge in file order. A chunk cannot know whether a call came in open
// from the lines before it: it keeps its first Logoff or CarrierLost line
// with " @ " before any logon line, and the merge closes the call with it
// only when one was open. Everything else a chunk counts as the whole run
// would; the merge carries the open call, the first and last stamps and the
// order of the unknown lines across chunk ends. A chunk's unknown lines wait
// for its merge, so a chunk whose unknown lines pass kChunkUnknownBytes asks
// to be merged at once (a log of a newer host's event codes is all unknown
// lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tallies.h"

namespace quorin {

struct ChunkTallies {
  CallerTallies tallies;      // the chunk's lines, from no call open
  bool sawLogon = false;      // any logon line: a call from before ends there at the latest
  bool leadingClose = false;  // a closing line came before any logon line
  Text leadingLogoffTime;
  int64_t leadingMessaging = 0;  // its messaging time (ten-millionths); 0 for none
  std::string unknownText;       // for KV_UNK.LST: the unknown lines in order, each with CR LF
  int64_t linesRead = 0;
  uint64_t bytesRead = 0;  // each line's kept length plus 2
};

// A line before the chunk's first logon line that may close a call from
// before: true when it was kept so (the rest of the lines go to the usual
// tally).
bool TakeLeadingLine(ChunkTallies& chunk, std::string_view line);

// What a chunk's unknown lines may hold before it asks for its merge.
constexpr size_t kChunkUnknownBytes = 768u << 10;
// The log bytes of a chunk whose unknown lines never reach
// kChunkUnknownBytes: a line's unknown text (its kept characters and CR LF)
// is at most 1.5 times the bytes it takes in the log (a character and its
// CR), and the chunk's last line may run past the chunk's end. Such a chunk
// is merged whole when it is done, so no worker waits for its turn to hand
// a part over.
constexpr uint64_t kChunkLogBytes = (kChunkUnknownBytes - kMaxText - 2) / 3 * 2;

// One line of a chunk; true when the chunk's unknown lines have passed
// kChunkUnknownBytes. Inline: it runs for every line of the log.
inline bool TallyChunkLine(ChunkTallies& chunk, std::string_view line) {
  ++chunk.linesRead;
  chunk.bytesRead += line.size() + 2;
  if (line.empty()) return false;
  if (!chunk.sawLogon && TakeLeadingLine(chunk, line)) return false;
  if (TallyCallerLine(chunk.tallies, line) != CallerLineKind::Unknown) return false;
  // Room for all it may hold at once: grown by doubling, the text would
  // take twice that.
  if (chunk.unknownText.empty()) chunk.unknownText.reserve(kChunkUnknownBytes + kMaxText + 2);
  chunk.unknownText += line;
  chunk.unknownText += "\r\n";
  return chunk.unknownText.size() >= kChunkUnknownBytes;
}

// Adds the chunk that follows the lines already in total, as if its lines
// had been tallied into total one by one (the unknown lines are the
// caller's to write).
void MergeChunkTallies(CallerTallies& total, const ChunkTallies& chunk);

}  // namespace quorin
