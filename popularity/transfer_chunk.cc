// Chunk counts and the in-order merge of the transfer-log scan.
#include "transfer_chunk.h"

#include "popularity_files.h"

namespace quorin {

void ClearTransferChunk(TransferChunk& chunk) {
  chunk.lines = 0;
  chunk.bytes = 0;
  chunk.table.names.clear();
  chunk.table.counts.clear();
  chunk.table.index.clear();
  chunk.table.packed.clear();
  chunk.downloads.clear();
  chunk.full = false;
  chunk.counted = false;
  chunk.sinceDate.clear();
  chunk.namesLookedUp = 0;
  chunk.freshNames = 0;
}

void ScanTransferChunkLine(TransferChunk& chunk, std::string_view line) {
  if (chunk.full) return;
  uint64_t number = chunk.lines++;
  chunk.bytes += line.size() + 2;
  TransferFields fields = TransferFieldsOf(line);
  if (!chunk.counted) chunk.sinceDate = fields.date;
  if (!IsDownloadType(fields.type)) return;
  std::string_view name = fields.name;
  if (!IsCountedName(name)) return;
  // The table keeps names of 12 characters; a longer name is counted under
  // the text the table holds, so its downloads add up.
  name = name.substr(0, kDownloadNameWidth);
  size_t slot = CountDownloadAt(chunk.table, name);
  if (slot == kNoDownloadSlot) {
    chunk.full = true;
    return;
  }
  if (chunk.keepOrder)
    chunk.downloads.push_back({static_cast<uint32_t>(number), static_cast<uint32_t>(slot)});
  chunk.counted = true;
}

bool CountEndsWithinNewNames(const DownloadTable& table, TransferChunk& chunk) {
  if (chunk.full) return true;
  const std::vector<Text>& names = chunk.table.names;
  for (; chunk.namesLookedUp < names.size(); ++chunk.namesLookedUp) {
    if (FindDownloadName(table, names[chunk.namesLookedUp]) == kNoDownloadSlot) ++chunk.freshNames;
  }
  return table.names.size() + chunk.freshNames > kMaxDownloadNames;
}

bool MergeTransferChunk(TransferScanState& state, DownloadTable& table,
                        const TransferChunk& chunk) {
  ScanResult& result = state.result;
  if (chunk.lines == 0) return true;
  if (!state.counted) {
    result.sinceDate = chunk.sinceDate;
    state.counted = chunk.counted;
  }
  const DownloadTable& names = chunk.table;
  size_t fresh = 0;
  state.slots.assign(names.names.size(), kNoDownloadSlot);
  for (size_t i = 0; i < names.names.size(); ++i) {
    state.slots[i] = FindDownloadName(table, names.names[i]);
    if (state.slots[i] == kNoDownloadSlot) ++fresh;
  }
  // The counts of the chunk's first count names added up: in any order,
  // when they all find room.
  auto addNames = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (state.slots[i] == kNoDownloadSlot) {
        AddDownloadName(table, names.names[i], names.counts[i]);
      } else {
        table.counts[state.slots[i]] += names.counts[i];
      }
    }
  };
  if (table.names.size() + fresh <= kMaxDownloadNames) {
    // Every name finds room. A chunk ended by a name beyond its own table
    // ends the scan there, as the table then holds exactly the chunk's
    // names, none of them that one.
    addNames(names.names.size());
    result.lines += chunk.lines;
    result.tableFull = chunk.full;
    return !chunk.full;
  }
  if (!chunk.keepOrder) {
    // Counted up to CountEndsWithin's stop: only the last line's name, new
    // to the chunk, finds no room; every name before it does.
    addNames(names.names.size() - 1);
    result.lines += chunk.lines;
    result.tableFull = true;
    return false;
  }
  // The table runs full within this chunk, which then keeps its order (the
  // first chunk always fits; one counted up to CountEndsWithin's stop is
  // merged above): its downloads again, one by one in file order, up to
  // the first new name without room.
  for (const TransferChunk::Download& download : chunk.downloads) {
    size_t& slot = state.slots[download.slot];
    if (slot == kNoDownloadSlot) {
      if (table.names.size() >= kMaxDownloadNames) {
        result.lines += download.line + 1;
        result.tableFull = true;
        return false;
      }
      slot = AddDownloadName(table, names.names[download.slot], 0);
    }
    ++table.counts[slot];
  }
  result.lines += chunk.lines;
  result.tableFull = chunk.full;
  return !chunk.full;
}

}  // namespace quorin
