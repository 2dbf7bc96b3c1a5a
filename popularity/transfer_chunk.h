// The scan of the transfer log cut into chunks of lines, so that several
// threads can count at once: a chunk counts its downloads in a table of its
// own, in order of first appearance; the chunks are merged in file order
// into the one download table, the since-date and the end at the first
// download of a name beyond the table's limit that one pass from the top
// gives.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "popularity.h"
#include "text.h"

namespace quorin {

// A chunk's names, packed, with their counts in order of first appearance;
// the index grows with the names, so that a chunk of few names stays small.
struct ChunkNames {
  std::vector<PackedName> packed;
  std::vector<int32_t> counts;
  std::vector<uint16_t> index;  // empty until the first name
};

struct TransferChunk {
  uint64_t lines = 0;  // lines read, up to and with the one that ended the chunk
  uint64_t bytes = 0;  // each line's kept length plus 2
  ChunkNames names;
  // A download of a name beyond the chunk's own table ends the chunk: the
  // one table cannot hold that name either.
  bool full = false;
  bool counted = false;  // a download was counted
  Text sinceDate;        // the first counted download's date, else the last line's
  // For CountEndsWithin: of the chunk's names, those looked up in the one
  // table so far, and those of them it does not hold; asked, once it was
  // asked (then before each line).
  size_t namesLookedUp = 0;
  size_t freshNames = 0;
  bool asked = false;
};

void ClearTransferChunk(TransferChunk& chunk);
// The chunk's next line; nothing once the chunk is full.
void ScanTransferChunkLine(TransferChunk& chunk, std::string_view line);

// The scan so far, in file order.
struct TransferScanState {
  ScanResult result;
  bool counted = false;
  std::vector<size_t> slots;  // scratch: each chunk name's slot in the table
  // Set by a merge that found the table running full within its chunk: the
  // chunk's lines, recountLeft of them, are to be counted again through
  // RecountTransferLine.
  bool recount = false;
  uint64_t recountLeft = 0;
};

// Adds the chunk to the table; false when the scan ends within it (the
// table full at a new name). False with state.recount set, and nothing
// added, when the table runs full somewhere within the chunk, in lines its
// counts cannot tell: that happens once per scan at most.
bool MergeTransferChunk(TransferScanState& state, DownloadTable& table, const TransferChunk& chunk);
// The next line of the chunk counted again, straight into the table, as
// one pass from the top counts it; false when the scan ends there (a name
// without room) or the chunk's lines are done.
bool RecountTransferLine(TransferScanState& state, DownloadTable& table, std::string_view line);
// After the count again (its lines given until RecountTransferLine said
// false, or until they ran out): true when the scan goes on after the
// chunk, as every line of it found room. Clears recount.
bool FinishTransferRecount(TransferScanState& state);

bool CountEndsWithinNewNames(const DownloadTable& table, TransferChunk& chunk);
// Before the chunk's next line, with the table the chunk will be merged
// into (the scan on one thread): true when the downloads so far hold a name
// the table has no room for, so the count ends there and no line after
// them counts. Asked so before each of its lines (perhaps not after the
// last), the chunk's one name without room can only be its last line's,
// and its merge needs no count again. Each new name of the chunk is looked
// up once.
inline bool CountEndsWithin(const DownloadTable& table, TransferChunk& chunk) {
  chunk.asked = true;
  if (!chunk.full && chunk.namesLookedUp == chunk.names.packed.size()) return false;
  return CountEndsWithinNewNames(table, chunk);
}

}  // namespace quorin
