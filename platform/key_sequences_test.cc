/*
 * Feeds the bytes that follow ESC to the two functions the keyboard reader uses in turn:
 * SequenceComplete tells it when to stop reading, then ScanCodeOfSequence names the key, with 0
 * for none. Neither keeps state between calls, so the table rows are independent.
 */
#include "key_sequences.h"

#include <gtest/gtest.h>

#include "keyboard.h"

namespace platform::detail {
namespace {

TEST(KeySequences, ScanCodes) {
  struct Row {
    const char* sequence;
    int scan;
  };
  // Plain numbers pin the values behind kScanF1: "[15~" is 59 + 4 = 63. "[3;2~" reads 3 and stops
  // at the semicolon, while "[2A" gives 0 because a number above 1 may not stand before a letter.
  const Row rows[] = {
      {"[A", kScanUp},
      {"[B", kScanDown},
      {"[C", kScanRight},
      {"[D", kScanLeft},
      {"OA", kScanUp},
      {"[H", kScanHome},
      {"[F", kScanEnd},
      {"OH", kScanHome},
      {"OF", kScanEnd},
      {"[1~", kScanHome},
      {"[4~", kScanEnd},
      {"[7~", kScanHome},
      {"[8~", kScanEnd},
      {"[2~", kScanInsert},
      {"[3~", kScanDelete},
      {"[5~", kScanPageUp},
      {"[6~", kScanPageDown},
      {"OP", 59},
      {"OS", 62},
      {"[11~", 59},
      {"[15~", 63},
      {"[17~", 64},
      {"[21~", 68},
      {"[23~", kScanF11},
      {"[24~", kScanF12},
      {"[[A", 59},
      {"[[E", 63},
      {"[1;5C", kScanRight},
      {"[3;2~", kScanDelete},
      {"[Z", 0},
      {"[9~", 0},
      {"[22~", 0},
      {"[2A", 0},
      {"[?1;2c", 0},
      {"OZ", 0},
      {"[", 0},
      // Long digit runs: no overflow, and 4294967298 is no Insert key.
      {"[4294967298~", 0},
      {"[00000000002~", kScanInsert},
      {"[99999999999999A", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(ScanCodeOfSequence(row.sequence), row.scan) << row.sequence;
}

TEST(KeySequences, Completeness) {
  struct Row {
    const char* sequence;
    bool complete;
  };
  // "[[" is incomplete although its last byte lies in the final range 0x40 to 0x7E, because the
  // Linux console's F1 to F5 need a third byte. "x" is complete so that reading stops at once.
  const Row rows[] = {
      {"[", false},   {"O", false},    {"OP", true},    {"[1", false},
      {"[1;", false}, {"[1;5", false}, {"[1;5A", true}, {"[15~", true},
      {"[[", false},  {"[[A", true},   {"x", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SequenceComplete(row.sequence), row.complete) << row.sequence;
}

}  // namespace
}  // namespace platform::detail
