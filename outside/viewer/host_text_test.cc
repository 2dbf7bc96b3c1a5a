/*
 * Checks ConvertHostText on single chunks and on the same text cut in two, where the converter has
 * to carry its state across the cut.
 */
#include "host_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_viewer {
namespace {

TEST(HostText, Conversion) {
  struct Row {
    const char* name;
    std::string input, expected;
  };
  // The byte 26 row splits its literal because in "\x1Ab" the b would be read as another hex digit
  // of the escape.
  const Row rows[] = {
      {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"lone CR ends a line", "a\rb", "a\nb"},
      {"lone LF stays", "a\nb", "a\nb"},
      {"CR CR LF", "a\r\r\nb", "a\n\nb"},
      {"tab stays", "a\tb", "a\tb"},
      {"box and shades", "\xB0\xDB\xC4", "\u2591\u2588\u2500"},
      {"accents", "\x82\x81", "\u00E9\u00FC"},
      {"escape becomes a glyph", "\x1B[2J", "\u2190[2J"},
      {"code 1", "\x01", "\u263A"},
      {"byte 26 ends the text",
       "a\r\n\x1A"
       "b\r\n",
       "a\n"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh converter for each row, as a CR or byte 26 at the end of one row would otherwise
    // affect the next.
    HostTextConverter converter;
    std::string out;
    ConvertHostText(converter, row.input, out);
    EXPECT_EQ(out, row.expected);
  }
}

TEST(HostText, ChunkBordersChangeNothing) {
  const std::string input = "WARNING!\r\n\xB0\r\n\r\nend\r\rx\n\x1Arest";
  HostTextConverter whole;
  std::string expected;
  ConvertHostText(whole, input, expected);
  // Both ends are included, so empty chunks are tried too. Split 9 falls between the first CR and
  // its LF, where skipLf must survive the call; split 23 falls right after byte 26, where ended
  // must silence the second chunk.
  for (size_t split = 0; split <= input.size(); ++split) {
    HostTextConverter converter;
    std::string out;
    ConvertHostText(converter, input.substr(0, split), out);
    ConvertHostText(converter, input.substr(split), out);
    EXPECT_EQ(out, expected) << "split at " << split;
  }
}

}  // namespace
}  // namespace list_viewer
