/*
 * Checks sorter::SortListingLines by giving it whole listings as line vectors and comparing the
 * complete result, so a lost, doubled or misplaced line fails too.
 */
#include "listing_sort.h"

#include <gtest/gtest.h>

#include "listing.h"

namespace {

using Lines = std::vector<std::string>;

// Lines indented under an entry travel with it, and the header, the ruler and the stray text
// before the first entry stay in front. The date line starts with byte 1 and so precedes the
// letters. The entry starting with byte 0xE1 comes last: keys compare as unsigned bytes, while a
// signed char would make it negative and put it first.
TEST(SortListingLines, BlocksInKeyOrderWithTheirDescriptions) {
  const std::string header(quorin::kListingHeaderLine), ruler(quorin::kListingRulerLine);
  const std::string date = std::string("\x01") + std::string(20, ' ') + "12-21-26";
  Lines in = {header,
              ruler,
              "         stray text before the first entry",
              "ZED      ZIP    1000 12-01-26  ",
              "         zed's text",
              date,
              "ABC      TXT     500 12-02-26  ",
              "ABC      TXT     501 12-03-26  second with an equal key",
              "         its text",
              "AB",  // a short key is padded with blanks: "AB" sorts before "ABC"
              "\xE1NDERUNG DOC     10 12-04-26  ",
              "abc      TXT       1 12-05-26  "};
  Lines expected = {header,
                    ruler,
                    "         stray text before the first entry",
                    date,
                    "AB",
                    "ABC      TXT     500 12-02-26  ",
                    "ABC      TXT     501 12-03-26  second with an equal key",
                    "         its text",
                    "ZED      ZIP    1000 12-01-26  ",
                    "         zed's text",
                    "abc      TXT       1 12-05-26  ",
                    "\xE1NDERUNG DOC     10 12-04-26  "};
  EXPECT_EQ(sorter::SortListingLines(in), expected);
}

// With no header to hold back, the first line "B" is an ordinary entry and moves behind "A" and
// its text.
TEST(SortListingLines, WithoutHeaderEverythingIsSorted) {
  Lines in = {"B", "A", "         a's text"};
  Lines expected = {"A", "         a's text", "B"};
  EXPECT_EQ(sorter::SortListingLines(in), expected);
  EXPECT_EQ(sorter::SortListingLines({}), Lines{});
}

}  // namespace
