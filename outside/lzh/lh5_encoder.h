// The -lh5- compression of LZH archives: LZSS over an 8 KB dictionary
// (matches of 3 to 256 bytes) whose literals, match lengths and match
// positions are Huffman-coded in blocks, each block carrying its own tables.
#pragma once

#include <string>
#include <string_view>

namespace lzh {

// The -lh5- bit stream of data ("" for no data).
std::string EncodeLh5(std::string_view data);

}  // namespace lzh
