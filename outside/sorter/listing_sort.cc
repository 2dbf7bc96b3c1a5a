/*
 * Copies the leading lines through unchanged, cuts the rest into blocks and writes the blocks out
 * in key order. A block holds a range of input indexes, so sorting moves no line text and each
 * line comes out once.
 */
#include "listing_sort.h"

#include <algorithm>

#include "listing.h"

namespace sorter {

namespace {

struct Block {
  std::string key;  // 12 characters, a shorter line padded with blanks
  size_t first;     // index of the block's first line
  size_t count;
};

// The cast lets bytes from 128 up start a block; empty lines and those beginning with a blank
// continue one.
bool StartsBlock(const std::string& line) {
  return !line.empty() && (static_cast<unsigned char>(line[0]) > 32 || line[0] == '\x01');
}

std::string PaddedKey(const std::string& line) {
  std::string key = quorin::EntryKey(line);
  key.resize(quorin::kEntryKeyLength, ' ');
  return key;
}

}  // namespace

std::vector<std::string> SortListingLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  size_t i = 0;
  if (i < lines.size() && quorin::IsListingHeaderLine(lines[i])) out.push_back(lines[i++]);
  if (i < lines.size() && quorin::IsListingRulerLine(lines[i])) out.push_back(lines[i++]);
  while (i < lines.size() && !StartsBlock(lines[i])) out.push_back(lines[i++]);

  std::vector<Block> blocks;
  for (; i < lines.size(); ++i) {
    if (StartsBlock(lines[i])) {
      blocks.push_back({PaddedKey(lines[i]), i, 1});
    } else {
      // A block exists by now: the loop above stopped at a line that starts one.
      ++blocks.back().count;
    }
  }
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
    return quorin::CompareEntryKeys(a.key, b.key) < 0;
  });
  for (const Block& block : blocks) {
    for (size_t k = 0; k < block.count; ++k) out.push_back(lines[block.first + k]);
  }
  return out;
}

}  // namespace sorter
