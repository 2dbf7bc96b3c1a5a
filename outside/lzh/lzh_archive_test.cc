#include "lzh_archive.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc16, KnownValues) {
  // The ARC/LHA CRC of "123456789" is 0xBB3D; of nothing, 0.
  EXPECT_EQ(lzh::Crc16("123456789"), 0xBB3D);
  EXPECT_EQ(lzh::Crc16(""), 0);
  // Feeding in pieces gives the same as at once.
  EXPECT_EQ(lzh::Crc16("6789", lzh::Crc16("12345")), 0xBB3D);
}

TEST(EncodeMember, HeaderLayout) {
  lzh::Member m{"DIR", "abc", 0x12345678};
  std::string b = lzh::EncodeMember(m);
  ASSERT_EQ(b.size(), 2u + 25u + 3u + 3u);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 25u + 3u);  // header size after the first two bytes
  EXPECT_EQ(b.substr(2, 5), "-lh0-");
  EXPECT_EQ(b[7], 3);                                   // compressed size, little-endian
  EXPECT_EQ(b[11], 3);                                  // original size
  EXPECT_EQ(static_cast<unsigned char>(b[15]), 0x78u);  // stamp, low byte first
  EXPECT_EQ(b[20], 1);                                  // level 1
  EXPECT_EQ(b[21], 3);
  EXPECT_EQ(b.substr(22, 3), "DIR");
  uint16_t crc = lzh::Crc16("abc");
  EXPECT_EQ(static_cast<unsigned char>(b[25]), crc & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(b[26]), crc >> 8);
  EXPECT_EQ(b[27], 'U');
  EXPECT_EQ(b[28], 0);  // no extended header
  EXPECT_EQ(b[29], 0);
  EXPECT_EQ(b.substr(30), "abc");
  unsigned sum = 0;
  for (size_t i = 2; i < 30; ++i) sum += static_cast<unsigned char>(b[i]);
  EXPECT_EQ(static_cast<unsigned char>(b[1]), sum & 0xFF);
}

}  // namespace
