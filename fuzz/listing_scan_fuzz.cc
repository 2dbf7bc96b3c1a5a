// The tester's chunked scan on any listing bytes, cut into chunks at the
// line ends the fuzzer picks and merged in order, against one pass from the
// top: the line count, the bytes, the warning blocks and the archive entry
// found; with a key pressed before some chunk, against the pass over the
// lines merged before it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "listing.h"
#include "listing_pass_for_test.h"
#include "scan_chunk.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  uint8_t flags = input.Byte();
  uint32_t headerLines = 2 + (flags & 1);
  bool keyPressed = (flags & 2) != 0;
  size_t keyChunk = flags >> 2;
  std::string_view sizes = input.Take();  // lines in each chunk, in turn
  Text key = ArchiveEntryKey(ListingName(input.Take(), 8), "ZIP");
  std::vector<std::string_view> lines;
  quorin::fuzz::ForEachLine(input.Rest(), [&](std::string_view line) { lines.push_back(line); });

  // Chunks of the sizes given (0: an empty chunk), the last one to the end.
  std::vector<ListingChunk> chunks;
  size_t next = 0;
  for (size_t i = 0; next < lines.size(); ++i) {
    size_t count = sizes.empty() ? lines.size() : static_cast<uint8_t>(sizes[i % sizes.size()]);
    if (sizes.size() > 0 && i >= 4 * sizes.size()) count = lines.size();  // bounded chunk count
    chunks.emplace_back();
    for (size_t end = std::min(lines.size(), next + count); next < end; ++next)
      CheckChunkLine(chunks.back(), lines[next], key);
  }

  // Merged in order as the parallel scan does: a key pressed before chunk
  // keyChunk ends the scan once the header lines are counted.
  ListingScanState state;
  state.headerLines = headerLines;
  std::string log;
  uint32_t blocks = 0;
  size_t reached = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    uint32_t take = UINT32_MAX;
    if (keyPressed && i >= keyChunk) {
      if (state.linesRead >= headerLines) break;
      take = headerLines - state.linesRead;
    }
    blocks += MergeListingChunk(state, chunks[i], log, take);
    reached = state.linesRead;
  }
  quorin_test_listing::Pass pass = quorin_test_listing::OnePass(lines, reached, headerLines, key);
  Require(state.linesRead == pass.lines);
  Require(state.bytesRead == pass.bytes);
  Require(state.archiveEntryMissing == pass.missing);
  Require(log == pass.log);
  Require(blocks == pass.blocks);
  if (!keyPressed) Require(reached == lines.size());
  return 0;
}
