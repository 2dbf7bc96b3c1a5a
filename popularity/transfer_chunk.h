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

struct TransferChunk {
  uint64_t lines = 0;  // lines read, up to and with the one that ended the chunk
  uint64_t bytes = 0;  // each line's kept length plus 2
  DownloadTable table;
  // Every counted download in order: its line (0-based) and its slot in the
  // chunk's table. A merge replays them when the one table would run full
  // within the chunk; the chunk merged first never needs them, nor one
  // counted up to CountEndsWithin's stop.
  struct Download {
    uint32_t line;
    uint32_t slot;
  };
  bool keepOrder = true;
  std::vector<Download> downloads;
  // A download of a name beyond the chunk's own table ends the chunk: the
  // one table cannot hold that name either.
  bool full = false;
  bool counted = false;  // a download was counted
  Text sinceDate;        // the first counted download's date, else the last line's
  // For CountEndsWithin: of the chunk's names, those looked up in the one
  // table so far, and those of them it does not hold.
  size_t namesLookedUp = 0;
  size_t freshNames = 0;
};

void ClearTransferChunk(TransferChunk& chunk);
// The chunk's next line; nothing once the chunk is full.
void ScanTransferChunkLine(TransferChunk& chunk, std::string_view line);

// The scan so far, in file order.
struct TransferScanState {
  ScanResult result;
  bool counted = false;
  std::vector<size_t> slots;  // scratch: each chunk name's slot in the table
};

// Adds the chunk to the table; false when the scan ends within it (the
// table full at a new name). A chunk that keeps no order is merged only as
// the first one, or after CountEndsWithin was asked before each of its
// lines.
bool MergeTransferChunk(TransferScanState& state, DownloadTable& table, const TransferChunk& chunk);

bool CountEndsWithinNewNames(const DownloadTable& table, TransferChunk& chunk);
// Before the chunk's next line, with the table the chunk will be merged
// into (the scan on one thread): true when the downloads so far hold a name
// the table has no room for, so the count ends there and no line after
// them counts. Asked so before each of its lines, the chunk needs no order
// (the one name without room is its last) and keeps none from then on.
// Each new name of the chunk is looked up once.
inline bool CountEndsWithin(const DownloadTable& table, TransferChunk& chunk) {
  chunk.keepOrder = false;
  if (!chunk.full && chunk.namesLookedUp == chunk.table.names.size()) return false;
  return CountEndsWithinNewNames(table, chunk);
}

}  // namespace quorin
