// Huffman codes for the -lh5- tables: lengths limited to 16 bits, codes
// assigned canonically (shorter codes first, equal lengths in symbol order),
// the order the extractor rebuilds them in from the lengths alone.
#pragma once

#include <cstdint>

namespace lzh {

constexpr int kMaxCodeLength = 16;
constexpr int kMaxSymbols = 510;  // the largest alphabet, literals and match lengths

struct Code {
  uint8_t length[kMaxSymbols];  // 0 for a symbol not used
  uint16_t bits[kMaxSymbols];   // the low `length` bits are the code
};

// Builds the code of the n symbols (n <= kMaxSymbols) from their
// frequencies. With two or more symbols used it returns -1; otherwise every
// length is 0 and it returns the one symbol used (0 when none is), which a
// table then names directly and which costs no bits to send.
int BuildCode(const uint32_t* freq, int n, Code& code);

}  // namespace lzh
