/*
 * Writes to the shared screen through the console calls and compares the snapshot text with the
 * expected bytes. Each test resets the screen first, because its cells, colours and cursor outlast
 * a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "console_internal.h"
#include "host_fixture.h"

namespace platform {
namespace {

TEST(PlainSnapshot, TwentyFiveTrimmedUtf8LinesThenFormFeed) {
  detail::ScreenReset();
  ConsoleWrite("Hello  ");
  ConsoleGotoXY(1, 3);
  ConsoleWriteGlyphs(std::string("\xB0\xDB\x01\0x", 5));  // byte 0 shows as a blank
  ConsoleGotoXY(78, 25);
  ConsoleWrite("end");  // the wrap scrolls: "Hello" leaves the screen
  std::string text;
  ConsoleSnapshotText(text);

  std::string expected;
  for (int row = 1; row <= 25; ++row) {
    // The scroll moved each row up by one: the glyphs from row 3 are on row 2, and "end" from row
    // 25 is on row 24.
    if (row == 2) expected += "\xE2\x96\x91\xE2\x96\x88\xE2\x98\xBA x";
    if (row == 24) expected += std::string(77, ' ') + "end";
    expected += '\n';
  }
  expected += "\f\n";
  EXPECT_EQ(text, expected);

  auto screens = quorin_test::Snapshots(text);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].size(), 25u);
}

TEST(PlainSnapshot, TrailingZeroBytesAndColouredBlanksAreTrimmed) {
  detail::ScreenReset();
  ConsoleSetColors(15, 4);
  ConsoleWrite("ab   ");
  ConsoleWriteGlyphs(std::string(3, '\0'));
  std::string text;
  ConsoleSnapshotText(text);
  EXPECT_EQ(text.substr(0, 3), "ab\n");
}

}  // namespace
}  // namespace platform
