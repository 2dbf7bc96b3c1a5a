// Chunk checks and the in-order merge of the listing scan.
#include "scan_chunk.h"

#include <algorithm>

#include "check.h"
#include "listing.h"

namespace quorin {

bool CheckChunkLine(ListingChunk& chunk, std::string_view line, std::string_view archiveKey) {
  chunk.bytes += line.size() + kListingLineEndBytes;
  if (chunk.lines < kMaxHeaderLines) chunk.headBytes[chunk.lines] = chunk.bytes;
  LineFaults& faults = chunk.faults;
  CheckListingLine(line, faults);
  for (int i = 0; i < faults.count; ++i) {
    // A blank line's block is the same text every time: kept without it.
    if (faults.faults[i].kind != FaultKind::Blank)
      AppendFaultBlockRest(chunk.rests, line, faults.faults[i]);
    chunk.blocks.push_back({chunk.lines, chunk.rests.size()});
  }
  if (chunk.archiveCount <= kMaxHeaderLines && LineHasEntryKey(line, archiveKey) &&
      ClassifyListingLine(line) == ListingLineKind::Entry)
    chunk.archiveLines[chunk.archiveCount++] = chunk.lines;
  ++chunk.lines;
  return faults.count > 0 &&
         chunk.rests.size() + chunk.blocks.size() * sizeof(ListingChunk::Block) >=
             kChunkWarningBytes;
}

uint32_t MergeListingChunk(ListingScanState& state, const ListingChunk& chunk, std::string& out,
                           uint32_t lines) {
  uint32_t take = std::min(lines, chunk.lines);
  if (take < chunk.lines) take = std::min(take, kMaxHeaderLines);
  uint32_t before = state.linesRead;  // the number of the chunk's first line, less 1
  // A line numbered up to headerLines is a header line: counted, not checked.
  auto checked = [&](uint32_t line) { return line < take && before + line >= state.headerLines; };

  uint32_t written = 0;
  size_t start = 0;
  for (const ListingChunk::Block& block : chunk.blocks) {
    if (checked(block.line)) {
      AppendBlockStart(out, before + block.line + 1);
      if (block.end == start) {
        AppendFaultBlockRest(out, "", LineFault{FaultKind::Blank});
      } else {
        out.append(chunk.rests, start, block.end - start);
      }
      ++written;
    }
    start = block.end;
  }
  for (uint32_t i = 0; state.archiveEntryMissing && i < chunk.archiveCount; ++i) {
    if (checked(chunk.archiveLines[i])) state.archiveEntryMissing = false;
  }
  state.linesRead += take;
  state.bytesRead += take == chunk.lines ? chunk.bytes : take == 0 ? 0 : chunk.headBytes[take - 1];
  return written;
}

}  // namespace quorin
