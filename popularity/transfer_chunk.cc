// Chunk counts and the in-order merge of the transfer-log scan.
#include "transfer_chunk.h"

#include "popularity_files.h"

namespace quorin {

namespace {

constexpr size_t kFirstChunkIndexSize = 256;  // a power of two

// The name as the table keeps it (12 characters; a longer name is counted
// under the text the table holds, so its downloads add up); false for a
// line that counts no download.
bool CountedNameOf(std::string_view line, TransferFields& fields, std::string_view& name) {
  fields = TransferFieldsOf(line);
  if (!IsDownloadType(fields.type) || !IsCountedName(fields.name)) return false;
  name = fields.name.substr(0, kDownloadNameWidth);
  return true;
}

// The index twice as large, every name in it again.
void GrowChunkIndex(ChunkNames& names) {
  names.index.assign(names.index.size() * 2, 0);
  for (size_t slot = 0; slot < names.packed.size(); ++slot)
    names.index[NameIndexEntry(names.index, names.packed, names.packed[slot])] =
        static_cast<uint16_t>(slot + 1);
}

// Counts one download of the name; false, with nothing counted, when the
// name is new and the chunk holds as many names as the table can.
bool CountChunkName(ChunkNames& names, std::string_view name) {
  if (names.index.empty()) names.index.assign(kFirstChunkIndexSize, 0);
  PackedName packed = PackName(name);
  size_t entry = NameIndexEntry(names.index, names.packed, packed);
  if (names.index[entry] != 0) {
    ++names.counts[names.index[entry] - 1u];
    return true;
  }
  size_t slot = names.packed.size();
  if (slot >= kMaxDownloadNames) return false;
  // Under 60 % full, as the table's own index.
  if ((slot + 1) * 5 > names.index.size() * 3) {
    GrowChunkIndex(names);
    entry = NameIndexEntry(names.index, names.packed, packed);
  }
  names.index[entry] = static_cast<uint16_t>(slot + 1);
  names.packed.push_back(packed);
  names.counts.push_back(1);
  return true;
}

}  // namespace

void ClearTransferChunk(TransferChunk& chunk) {
  chunk.lines = 0;
  chunk.bytes = 0;
  chunk.names.packed.clear();
  chunk.names.counts.clear();
  chunk.names.index.clear();
  chunk.full = false;
  chunk.counted = false;
  chunk.sinceDate.clear();
  chunk.namesLookedUp = 0;
  chunk.freshNames = 0;
  chunk.asked = false;
}

void ScanTransferChunkLine(TransferChunk& chunk, std::string_view line) {
  if (chunk.full) return;
  ++chunk.lines;
  chunk.bytes += line.size() + 2;
  TransferFields fields;
  std::string_view name;
  bool counts = CountedNameOf(line, fields, name);
  if (!chunk.counted) chunk.sinceDate = fields.date;
  if (!counts) return;
  if (!CountChunkName(chunk.names, name)) {
    chunk.full = true;
    return;
  }
  chunk.counted = true;
}

bool CountEndsWithinNewNames(const DownloadTable& table, TransferChunk& chunk) {
  if (chunk.full) return true;
  const std::vector<PackedName>& names = chunk.names.packed;
  for (; chunk.namesLookedUp < names.size(); ++chunk.namesLookedUp) {
    if (FindPackedName(table, names[chunk.namesLookedUp]) == kNoDownloadSlot) ++chunk.freshNames;
  }
  return table.names.size() + chunk.freshNames > kMaxDownloadNames;
}

bool MergeTransferChunk(TransferScanState& state, DownloadTable& table,
                        const TransferChunk& chunk) {
  ScanResult& result = state.result;
  if (chunk.lines == 0) return true;
  const ChunkNames& names = chunk.names;
  size_t fresh = 0;
  state.slots.assign(names.packed.size(), kNoDownloadSlot);
  for (size_t i = 0; i < names.packed.size(); ++i) {
    state.slots[i] = FindPackedName(table, names.packed[i]);
    if (state.slots[i] == kNoDownloadSlot) ++fresh;
  }
  bool fits = table.names.size() + fresh <= kMaxDownloadNames;
  if (!fits && !chunk.asked) {
    // The table runs full within the chunk (never the first one merged,
    // which meets an empty table): which of the counts come before that
    // line only its lines again can tell.
    state.recount = true;
    state.recountLeft = chunk.lines;
    return false;
  }
  if (!state.counted) {
    result.sinceDate = chunk.sinceDate;
    state.counted = chunk.counted;
  }
  // Every name finds room; or, CountEndsWithin asked before each line,
  // every name but the last line's, new to the chunk. A chunk ended by a name
  // beyond its own table ends the scan there, as the table then holds
  // exactly the chunk's names, none of them that one.
  size_t adding = fits ? names.packed.size() : names.packed.size() - 1;
  for (size_t i = 0; i < adding; ++i) {
    if (state.slots[i] == kNoDownloadSlot) {
      AddPackedName(table, names.packed[i], names.counts[i]);
    } else {
      table.counts[state.slots[i]] += names.counts[i];
    }
  }
  result.lines += chunk.lines;
  result.tableFull = !fits || chunk.full;
  return !result.tableFull;
}

bool RecountTransferLine(TransferScanState& state, DownloadTable& table, std::string_view line) {
  if (!state.recount) return false;
  ScanResult& result = state.result;
  ++result.lines;
  TransferFields fields;
  std::string_view name;
  bool counts = CountedNameOf(line, fields, name);
  if (!state.counted) result.sinceDate = fields.date;
  if (counts) {
    if (CountDownloadAt(table, name) == kNoDownloadSlot) {
      result.tableFull = true;
      state.recount = false;
      return false;
    }
    state.counted = true;
  }
  state.recount = --state.recountLeft > 0;
  return state.recount;
}

bool FinishTransferRecount(TransferScanState& state) {
  // Lines that ran out before the chunk's did (a log cut meanwhile) end the
  // scan with what was read.
  bool whole = !state.recount && state.recountLeft == 0;
  state.recount = false;
  return whole && !state.result.tableFull;
}

}  // namespace quorin
