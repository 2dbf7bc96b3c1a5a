/*
 * Pins down which faults a listing line gives and the exact bytes of each warning block. The first
 * table runs lines through CheckListingLine and compares the faults, written as short words, in
 * report order. The block tests take hand-made faults instead, so a change in the checks does not
 * disturb them and a change in wording does not disturb the first table.
 */
#include "check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorin {
namespace {

// Faults as short words: "B", "C9 ", "C24-", "D", "E".
std::vector<std::string> Describe(const LineFaults& faults) {
  // The words keep the order of the array, so comparing the vectors also checks the report order.
  // Only the first count elements are read, since the rest carry no fault of this line.
  std::vector<std::string> words;
  for (int i = 0; i < faults.count; ++i) {
    const LineFault& f = faults.faults[i];
    switch (f.kind) {
      case FaultKind::Blank:
        words.push_back("B");
        break;
      case FaultKind::NoIndent:
        words.push_back("D");
        break;
      case FaultKind::TooLong:
        words.push_back("E");
        break;
      case FaultKind::MissingChar: {
        std::string word = "C";  // built in steps: g++ 12 warns wrongly on "C" + text
        word += std::to_string(f.column);
        word += f.required;
        words.push_back(word);
        break;
      }
    }
  }
  return words;
}

// The name fills columns 1-9, ZIP 10-12, the size ends in 20, the date is in 22-29 and AB in
// 31-32. Cutting at 32 therefore ends the line right after AB, and cutting at 33 keeps the blank
// that the separator rule asks for.
const std::string kGood = "DIR      ZIP   12345 01-02-93 AB Uploader";

TEST(CheckListingLine, FaultsInReportOrder) {
  struct Row {
    const char* name;
    std::string line;
    std::vector<std::string> faults;
  };
  // Expected words follow kEntryColumnRules, not the column order: a line of 23 characters lacks
  // 24, 27 and 30 but reports C30 first. The 80-letter line gives all eight faults and so fills
  // LineFaults to its limit. A line of three blanks is a description, not an empty line, hence D
  // and not B.
  const Row rows[] = {
      {"good entry", kGood, {}},
      {"entry of 32 characters", kGood.substr(0, 32), {}},
      {"entry of 33 characters with a blank", kGood.substr(0, 33), {}},
      {"column 33 not blank", kGood.substr(0, 32) + "X", {"C33 "}},
      {"no extension", "README           123 01-02-93 AB", {}},
      {"blank January", "DIR      ZIP   12345  1-02-93 AB", {}},
      {"tab in column 9", "DIR     \tZIP   12345 01-02-93 AB", {"C9 "}},
      {"wrong dashes", "DIR      ZIP   12345 01/02/93 AB", {"C24-", "C27-"}},
      {"every column wrong, then too long",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB",
       {"C9 ", "C13 ", "C21 ", "C30 ", "C24-", "C27-", "C33 ", "E"}},
      {"short entry lacks the columns it does not reach",
       "FILE.ZIP",
       {"C9 ", "C13 ", "C21 ", "C30 ", "C24-", "C27-"}},
      {"entry reaching column 23", "DIR      ZIP   12345 01", {"C30 ", "C24-", "C27-"}},
      {"entry reaching column 29", "DIR      ZIP   12345 01-02-93", {"C30 "}},
      {"empty", "", {"B"}},
      {"description", "         A description", {}},
      {"description with 8 blanks", "        A description", {"D"}},
      {"description of blanks only", "         ", {}},
      {"short blank line", "   ", {"D"}},
      {"description after a tab", "\t        text", {"D"}},
      {"control character", "\x01", {"D"}},
      {"79 characters", "         " + std::string(70, 'x'), {}},
      {"80 characters", "         " + std::string(71, 'x'), {"E"}},
      {"long bad description", std::string(90, ' ').replace(3, 1, "x"), {"D", "E"}},
      {"high bytes entry",
       std::string(40, '\xDB'),
       {"C9 ", "C13 ", "C21 ", "C30 ", "C24-", "C27-", "C33 "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LineFaults faults;
    CheckListingLine(row.line, faults);
    EXPECT_EQ(Describe(faults), row.faults);
  }
}

// The sample lines need not really have the fault, because AppendFaultBlock trusts the kind it is
// given and copies the line unchanged. Line numbers such as 70000 and 100000 show that values
// above 16 bits are printed whole.
TEST(WarningBlocks, Texts) {
  struct Row {
    const char* name;
    uint32_t lineNumber;
    std::string line;
    LineFault fault;
    std::string block;
  };
  const Row rows[] = {
      {"blank", 7, "", {FaultKind::Blank}, "WARNING!  Line #7 is BLANK!\r\n\r\n"},
      {"space",
       12,
       "X",
       {FaultKind::MissingChar, 9, ' '},
       "WARNING!  Line #12 ...\r\nX\r\n... doesn't have a SPACE in column #9.\r\n\r\n"},
      {"dash",
       100000,
       "Y",
       {FaultKind::MissingChar, 27, '-'},
       "WARNING!  Line #100000 ...\r\nY\r\n... doesn't have a DASH in column #27.\r\n\r\n"},
      {"indent",
       3,
       " x",
       {FaultKind::NoIndent},
       "WARNING!  Line #3...\r\n x\r\n... doesn't begin with 9 SPACES.\r\n\r\n"},
      {"too long",
       70000,
       "Z",
       {FaultKind::TooLong},
       "WARNING!  Line #70000 ...\r\nZ\r\n... is longer than 79 characters.\r\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Text already in out must survive, which shows that the block is appended and does not
    // replace the string.
    std::string out = "before\r\n";
    AppendFaultBlock(out, row.lineNumber, row.line, row.fault);
    EXPECT_EQ(out, "before\r\n" + row.block);
  }
}

TEST(WarningBlocks, HeaderAndArchive) {
  std::string out;
  // An empty header line still gets its own CR LF, so the second block ends in three: after the
  // dots, for the line itself and for the closing blank line.
  AppendHeaderBlock(out, 1, "Filespec");
  AppendHeaderBlock(out, 2, "");
  EXPECT_EQ(out,
            "WARNING!  Line #1 isn't ...\r\nFilespec\r\n\r\n"
            "WARNING!  Line #2 isn't ...\r\n\r\n\r\n");
  // Emptied so that the next comparison sees the archive block alone, which has one CR LF and no
  // blank line after it.
  out.clear();
  AppendMissingArchiveBlock(out, "DIR      ZIP");
  EXPECT_EQ(out, "WARNING!  Your \"DIR      ZIP\" entry wasn't found.\r\n");
}

}  // namespace
}  // namespace quorin
