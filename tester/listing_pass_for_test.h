// The tester's scan as one pass from the top, line by line: what the
// chunked scan must give, for its tests and its fuzz harness.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "listing.h"

namespace quorin_test_listing {

struct Pass {
  std::string log;  // the warning blocks
  uint32_t blocks = 0;
  uint32_t lines = 0;
  uint64_t bytes = 0;
  bool missing = true;  // no archive entry among the lines checked
  bool operator==(const Pass&) const = default;
};

// The first count lines (as the reader gives them), numbered from 1, the
// header lines counted but not checked.
template <typename Lines>
Pass OnePass(const Lines& lines, size_t count, uint32_t headerLines, std::string_view key) {
  using namespace quorin;
  Pass pass;
  for (size_t i = 0; i < count; ++i) {
    std::string_view line = lines[i];
    uint32_t n = ++pass.lines;
    pass.bytes += line.size() + 2;
    if (n <= headerLines) continue;
    LineFaults faults;
    CheckListingLine(line, faults);
    for (int f = 0; f < faults.count; ++f) AppendFaultBlock(pass.log, n, line, faults.faults[f]);
    pass.blocks += static_cast<uint32_t>(faults.count);
    if (pass.missing && ClassifyListingLine(line) == ListingLineKind::Entry &&
        LineHasEntryKey(line, key))
      pass.missing = false;
  }
  return pass;
}

}  // namespace quorin_test_listing
