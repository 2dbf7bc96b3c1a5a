/*
 * Tests BuildCode through its results alone: the lengths, the bit patterns and the return value.
 * Small alphabets are compared with lengths worked out by hand, while the skewed ones are checked
 * for the properties a decoder depends on, since their exact lengths are not fixed here.
 */
#include "huffman_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Lengths(const lzh::Code& code, int n) {
  return std::vector<int>(code.length, code.length + n);
}

TEST(BuildCode, LengthsOfSmallAlphabets) {
  struct Row {
    std::vector<uint32_t> freq;
    std::vector<int> lengths;
  };
  // In the first row 1+1 makes 2, 2+2 makes 4 and 4+4 makes 8, so the symbols end 3, 3, 2 and 1
  // levels deep.
  const Row rows[] = {
      {{1, 1, 2, 4}, {3, 3, 2, 1}},
      {{5, 5, 5, 5}, {2, 2, 2, 2}},
      {{0, 3, 0, 1, 1}, {0, 1, 0, 2, 2}},
      {{9, 1}, {1, 1}},
  };
  for (const Row& r : rows) {
    lzh::Code code;
    int n = static_cast<int>(r.freq.size());
    EXPECT_EQ(lzh::BuildCode(r.freq.data(), n, code), -1);
    EXPECT_EQ(Lengths(code, n), r.lengths);
  }
}

TEST(BuildCode, CodesAreCanonical) {
  // Lengths 2, 1, 3, 3: the shortest code first, equal lengths in order.
  const uint32_t freq[] = {2, 4, 1, 1};
  lzh::Code code;
  ASSERT_EQ(lzh::BuildCode(freq, 4, code), -1);
  // Each code is the previous one plus 1, shifted left when the length grows: 0, then 10, then 110
  // and 111.
  const uint16_t expected[] = {0b10, 0b0, 0b110, 0b111};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(code.bits[s], expected[s]) << s;
}

TEST(BuildCode, OneOrNoSymbolIsNamedNotCoded) {
  const uint32_t one[] = {0, 0, 7, 0};
  const uint32_t none[] = {0, 0, 0};
  // Left uninitialized, so the zero lengths expected below must be written by BuildCode.
  lzh::Code code;
  EXPECT_EQ(lzh::BuildCode(one, 4, code), 2);
  EXPECT_EQ(Lengths(code, 4), std::vector<int>(4, 0));
  EXPECT_EQ(lzh::BuildCode(none, 3, code), 0);
  EXPECT_EQ(Lengths(code, 3), std::vector<int>(3, 0));
}

TEST(BuildCode, SkewedFrequenciesStayWithinSixteenBitsAndComplete) {
  // Fibonacci frequencies would give codes of up to 29 bits unlimited.
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  std::vector<uint32_t> wide(lzh::kMaxSymbols);
  for (size_t s = 0; s < wide.size(); ++s) wide[s] = s < 30 ? fibonacci[s] : 1;
  for (const std::vector<uint32_t>& freq : {fibonacci, wide}) {
    int n = static_cast<int>(freq.size());
    lzh::Code code;
    ASSERT_EQ(lzh::BuildCode(freq.data(), n, code), -1);
    uint64_t space = 0;
    for (int s = 0; s < n; ++s) {
      // Every frequency here is nonzero, so every symbol needs a code.
      ASSERT_GE(code.length[s], 1);
      ASSERT_LE(code.length[s], lzh::kMaxCodeLength);
      // A code of length L takes 2^(16-L) of the 65536 16-bit patterns; lengths 1, 2, 2 take
      // 32768+16384+16384, exactly all.
      space += uint64_t{1} << (lzh::kMaxCodeLength - code.length[s]);
    }
    EXPECT_EQ(space, uint64_t{1} << lzh::kMaxCodeLength);  // a complete code
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        if (freq[a] > freq[b]) {
          EXPECT_LE(code.length[a], code.length[b]) << a << " " << b;
        }
        // Skipping longer a keeps the shift below from going negative; the swapped pair covers
        // that case.
        if (a == b || code.length[a] > code.length[b]) continue;
        // No code is the beginning of another.
        EXPECT_NE(code.bits[b] >> (code.length[b] - code.length[a]), code.bits[a]) << a << " " << b;
      }
    }
  }
}

}  // namespace
