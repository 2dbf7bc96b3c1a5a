/*
 * Checks that an argument is converted to code page 437 as a whole or returned byte for byte, and
 * that the kept arguments can be counted and read by index. KeepParams replaces one list shared by
 * the process, so the last test sees only its latest call.
 */
#include <string>

#include <gtest/gtest.h>

#include "system.h"

namespace {

TEST(Params, Utf8ArgumentsBecomeCodePage437) {
  struct Row {
    const char* name;
    std::string given;
    std::string expected;
  } rows[] = {
      {"ascii", "DIR/N", "DIR/N"},
      {"full block", "\xE2\x96\x88", "\xDB"},
      {"umlauts",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\x81\xE1"
       "e"},
      {"box and letters", "\xE2\x95\x94=\xC3\xA9", "\xC9=\x82"},
      {"not in the code page",
       "\xE2\x82\xAC"
       "5",
       "\xE2\x82\xAC"
       "5"},
      {"one missing character keeps all", "\xE2\x96\x88\xE2\x82\xAC", "\xE2\x96\x88\xE2\x82\xAC"},
      {"invalid UTF-8", "\xDB\xB0", "\xDB\xB0"},
      {"cut sequence", "A\xE2\x96", "A\xE2\x96"},
      {"overlong", "\xC1\x81", "\xC1\x81"},
      {"empty", "", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(platform::ArgumentToCp437(row.given), row.expected) << row.name;
}

TEST(Params, CountAndStrings) {
  char program[] = "solbrane";
  char first[] = "\xE2\x96\x88";
  char second[] = "7/x";
  char* argv[] = {program, first, second, nullptr};
  platform::KeepParams(3, argv);
  // Three strings are kept but index 0 is the program name, so the count is 3 - 1 = 2.
  EXPECT_EQ(platform::ParamCount(), 2);
  EXPECT_EQ(platform::ParamStr(0), "solbrane");
  EXPECT_EQ(platform::ParamStr(1), "\xDB");
  EXPECT_EQ(platform::ParamStr(2), "7/x");
  // Indexes 0 to 2 exist; one past either end gives an empty string.
  EXPECT_EQ(platform::ParamStr(3), "");
  EXPECT_EQ(platform::ParamStr(-1), "");
  platform::KeepParams(1, argv);
  EXPECT_EQ(platform::ParamCount(), 0);
}

}  // namespace
