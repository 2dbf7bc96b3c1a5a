// DIR.IND's halving as the host does it, record by record over the file's
// bytes, each key compared byte by byte: what the fast lookup must give,
// for its tests and its fuzz harness.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing.h"
#include "popularity_files.h"

namespace quorin_test_dir_index {

// The key of record number (from 1) of the index bytes.
inline std::string_view KeyOf(std::string_view records, uint64_t number) {
  return records.substr((number - 1) * quorin::kDirIndexRecordSize, quorin::kEntryKeyLength);
}

struct HalvingEnd {
  uint64_t found = 0;   // the record number found, 0 for none
  uint64_t probed = 0;  // the record it ended at, 0 for none probed
};

inline HalvingEnd PlainHalving(std::string_view records, std::string_view key) {
  HalvingEnd end;
  uint64_t low = 0, high = records.size() / quorin::kDirIndexRecordSize + 1;
  while (high - low > 1) {
    uint64_t middle = low + (high - low) / 2;
    end.probed = middle;
    int order = quorin::CompareEntryKeys(key, KeyOf(records, middle));
    if (order == 0) {
      end.found = middle;
      return end;
    }
    if (order > 0) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return end;
}

}  // namespace quorin_test_dir_index
