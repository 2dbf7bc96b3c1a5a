// The listing scan cut into chunks of lines, so that several threads can
// check a listing at once: a chunk is checked alone, its lines counted from
// its own start and each warning block kept without its line number; the
// chunks are merged in file order into the line counter, the bytes read,
// the warning blocks and the archive-entry flag that one pass from the top
// gives. A chunk's blocks wait for its merge and can be many times its
// bytes (a listing of blank or faulty lines), so a chunk whose blocks pass
// kChunkWarningBytes asks to be merged at once.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace quorin {

// The scan skips 2 or 3 header lines (3 with the date line).
constexpr uint32_t kMaxHeaderLines = 3;

struct ListingChunk {
  uint32_t lines = 0;
  uint64_t bytes = 0;  // each line's kept length plus 2
  // Bytes after each of the chunk's first lines: a merge may stop there.
  uint64_t headBytes[kMaxHeaderLines] = {};
  // The warning blocks without their "WARNING!  Line #n", end to end, each
  // with its line (0-based within the chunk) and where its text ends; a
  // blank line's block, the same every time, has no text here (every other
  // block has some).
  struct Block {
    uint32_t line;
    size_t end;
  };
  std::string rests;
  std::vector<Block> blocks;
  // The first lines (0-based) holding the archive entry's key; those among
  // the header lines do not count, so one more than there can be is kept.
  uint32_t archiveLines[kMaxHeaderLines + 1] = {};
  uint32_t archiveCount = 0;
  LineFaults faults;  // scratch for each line's faults
  // Tested for a waiting key before each of its lines (a scan on one
  // thread), so merged whole.
  bool keyTestedByLine = false;
};

// What a chunk's warning blocks may take before it asks for its merge.
constexpr size_t kChunkWarningBytes = 256u << 10;

// Checks the chunk's next line (as the reader gives it, at most 255
// characters) as a line after the header lines; true when the chunk's
// blocks have passed kChunkWarningBytes.
bool CheckChunkLine(ListingChunk& chunk, std::string_view line, std::string_view archiveKey);

// The scan so far, in file order.
struct ListingScanState {
  uint32_t headerLines = 2;  // counted, never checked
  uint32_t linesRead = 0;
  uint64_t bytesRead = 0;
  bool archiveEntryMissing = true;
};

// Adds the chunk's first `lines` lines (all of them, or at most
// kMaxHeaderLines) to the state and appends their warning blocks, numbered,
// to out; gives the number of blocks appended.
uint32_t MergeListingChunk(ListingScanState& state, const ListingChunk& chunk, std::string& out,
                           uint32_t lines = std::numeric_limits<uint32_t>::max());

}  // namespace quorin
