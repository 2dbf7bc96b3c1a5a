/*
 * Checks code page 437 conversion in both directions: chosen glyphs, a round trip of bytes 1 to
 * 255, and UTF-8 input that must be converted or refused. Cp437ToUtf8 appends to its output string
 * while Utf8ToCp437 replaces it, and the tests hold them to that.
 */
#include "cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, Glyphs) {
  struct Row {
    int byte;
    const char* utf8;
  };
  const Row rows[] = {
      {0x00, " "}, {0x01, "☺"}, {0x11, "◄"}, {0x1F, "▼"}, {0x41, "A"},
      {0x7F, "⌂"}, {0x81, "ü"}, {0xB0, "░"}, {0xC4, "─"}, {0xD9, "┘"},
      {0xDB, "█"}, {0xDC, "▄"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\xC2\xA0"},
  };
  for (const Row& row : rows) EXPECT_STREQ(Cp437Glyph(static_cast<uint8_t>(row.byte)), row.utf8);
}

TEST(Cp437, EveryByteRoundTrips) {
  // Byte 0 is left out: it shows as a blank, which comes back as 0x20.
  for (int b = 1; b < 256; ++b) {
    std::string utf8, back;
    Cp437ToUtf8(std::string(1, static_cast<char>(b)), utf8);
    ASSERT_TRUE(Utf8ToCp437(utf8, back)) << b;
    // Control-code glyphs come back as the byte; ASCII stays ASCII.
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(Cp437, FromUtf8) {
  struct Row {
    const char* name;
    std::string utf8;
    bool ok;
    std::string bytes;
  };
  // A literal is split after a hex escape where a following e would be taken as one more hex
  // digit.
  const Row rows[] = {
      {"ascii", "abc\r\n", true, "abc\r\n"},
      {"block", "█x", true,
       "\xDB"
       "x"},
      {"accents", "Größe", true,
       "Gr\x94\xE1"
       "e"},
      {"not in the code page", "€", false, ""},
      {"four-byte character", "\xF0\x9F\x98\x80", false, ""},
      {"latin-1 byte", "\xE9", false, ""},
      {"cut sequence", "\xE2\x96", false, ""},
      {"overlong slash", "\xC0\xAF", false, ""},
      {"surrogate", "\xED\xA0\x80", false, ""},
  };
  for (const Row& row : rows) {
    // On success the old text must be gone, not kept in front of the result.
    std::string out = "old";
    EXPECT_EQ(Utf8ToCp437(row.utf8, out), row.ok) << row.name;
    if (row.ok) {
      EXPECT_EQ(out, row.bytes) << row.name;
    }
  }
}

TEST(Cp437, ToUtf8Appends) {
  std::string out = ">";
  Cp437ToUtf8("\xC9\xCD\xBB", out);
  EXPECT_EQ(out, ">╔═╗");
}

}  // namespace
}  // namespace platform
