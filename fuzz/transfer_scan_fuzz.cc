// SOLBRANE's chunked count on any transfer-log bytes, cut into chunks at the
// line ends the fuzzer picks and merged in order, against one pass from the
// top: the table in order of first appearance with its counts, the
// since-date, the lines read and the end at a name beyond the table's
// limit. A first byte with its low bit set puts 4590 and more names ahead
// of the fuzzed lines, so that the limit is met among them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "popularity.h"
#include "popularity_files.h"
#include "transfer_chunk.h"
#include "transfer_pass_for_test.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  uint8_t flags = input.Byte();
  std::string_view sizes = input.Take();  // lines in each chunk, in turn
  std::vector<std::string> owned;
  if (flags & 1) {
    for (int n = 0; n < 4590 + (flags >> 1) % 12; ++n)
      owned.push_back("UD,1,01-01-1993,x,N" + std::to_string(n));
  }
  std::vector<std::string_view> lines(owned.begin(), owned.end());
  quorin::fuzz::ForEachLine(input.Rest(), [&](std::string_view line) { lines.push_back(line); });

  quorin_test_transfer::Pass whole = quorin_test_transfer::OnePass(lines);

  // Chunks of the sizes given (0: an empty chunk), merged in order.
  DownloadTable table;
  ReserveDownloadTable(table);
  TransferScanState state;
  TransferChunk chunk;
  size_t next = 0;
  for (size_t i = 0; next < lines.size(); ++i) {
    size_t count = sizes.empty() ? lines.size() : static_cast<uint8_t>(sizes[i % sizes.size()]);
    if (sizes.size() > 0 && i >= 4 * sizes.size()) count = lines.size();  // bounded chunk count
    if (i == 0 && (flags & 1)) count += 4500;  // the names put ahead, mostly in one chunk
    ClearTransferChunk(chunk);
    size_t first = next;
    for (size_t end = std::min(lines.size(), next + count); next < end; ++next)
      ScanTransferChunkLine(chunk, lines[next]);
    if (MergeTransferChunk(state, table, chunk)) continue;
    if (!state.recount) break;
    // The table runs full within the chunk: its lines counted again.
    for (size_t at = first; at < next && RecountTransferLine(state, table, lines[at]); ++at) {
    }
    if (!FinishTransferRecount(state)) break;
  }
  Require(table.names == whole.names);
  Require(table.counts == whole.counts);
  Require(state.result.sinceDate == whole.since);
  Require(state.result.lines == whole.lines);
  Require(state.result.tableFull == whole.full);
  return 0;
}
