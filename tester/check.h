// The tester's rules for the lines of a file listing and the warning blocks
// it writes into the error log for each fault, as CR LF text lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

enum class FaultKind {
  Blank,        // an empty line
  MissingChar,  // an entry line without its blank or dash at a column
  NoIndent,     // a description line without 9 leading blanks
  TooLong,      // a line longer than 79 characters
};

struct LineFault {
  FaultKind kind;
  int column = 0;     // MissingChar: the column
  char required = 0;  // MissingChar: ' ' or '-'
};

// At most: the six separators, column 33, and the length.
constexpr int kMaxLineFaults = 8;

// The faults of one line in the order they are reported.
struct LineFaults {
  int count = 0;
  LineFault faults[kMaxLineFaults];
};

// Checks a listing line after the header lines. An entry line needs a blank
// in columns 9, 13, 21, 30, a dash in 24 and 27 (a column the line does not
// reach lacks its character) and, when longer than 32 characters, a blank in
// 33; a description line begins with 9 blanks; no line is longer than 79.
void CheckListingLine(std::string_view line, LineFaults& faults);

// The warning blocks, appended to out with CR LF line ends. n is the line
// number.
void AppendHeaderBlock(std::string& out, int lineNumber, std::string_view line);  // H1, H2
void AppendFaultBlock(std::string& out, uint32_t lineNumber, std::string_view line,
                      const LineFault& fault);                                  // B, C, D, E
void AppendMissingArchiveBlock(std::string& out, std::string_view archiveKey);  // F
// A line's block in two pieces, so that a block can be built before its line
// number is known: "WARNING!  Line #" with the number, and all that follows.
void AppendBlockStart(std::string& out, uint32_t lineNumber);
void AppendFaultBlockRest(std::string& out, std::string_view line, const LineFault& fault);

}  // namespace quorin
