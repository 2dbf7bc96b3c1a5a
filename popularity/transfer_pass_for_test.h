// SOLBRANE's count as one pass from the top, download by download: what the
// chunked count must give, for its tests and its fuzz harness.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "popularity.h"
#include "popularity_files.h"

namespace quorin_test_transfer {

struct Pass {
  std::vector<quorin::Text> names;
  std::vector<int32_t> counts;
  quorin::Text since;
  uint64_t lines = 0;
  bool full = false;
  bool operator==(const Pass&) const = default;
};

template <typename Lines>
Pass OnePass(const Lines& lines) {
  using namespace quorin;
  DownloadTable table;
  ReserveDownloadTable(table);
  Pass pass;
  bool counted = false;
  for (std::string_view line : lines) {
    ++pass.lines;
    if (!counted) pass.since = Text(TransferDate(line));
    std::string_view name = TransferName(line);
    if (!IsDownloadType(TransferType(line)) || !IsCountedName(name)) continue;
    if (!CountDownload(table, name.substr(0, kDownloadNameWidth))) {
      pass.full = true;
      break;
    }
    counted = true;
  }
  pass.names = table.names;
  pass.counts = table.counts;
  return pass;
}

}  // namespace quorin_test_transfer
