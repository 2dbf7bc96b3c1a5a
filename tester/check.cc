// Line checks and warning texts of the listing tester.
#include "check.h"

#include <charconv>

#include "listing.h"

namespace quorin {

namespace {

// Faults beyond the array's capacity are dropped silently, so count never exceeds kMaxLineFaults
// and callers can index up to it.
void Add(LineFaults& faults, LineFault fault) {
  if (faults.count < kMaxLineFaults) faults.faults[faults.count++] = fault;
}

// column counts from 1. The size test must come first: it keeps the index inside the line and
// makes a line that ends before the column count as lacking the character.
bool HasCharAt(std::string_view line, int column, char wanted) {
  return line.size() >= static_cast<size_t>(column) && line[column - 1] == wanted;
}

void AppendLine(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// Ten digits hold the largest uint32_t, 4294967295, so the conversion always fits. to_chars writes
// no terminator, hence the explicit length.
void AppendNumber(std::string& out, uint32_t n) {
  char digits[10];
  char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace

// Resetting count lets a caller reuse one LineFaults for many lines; entries past count may be
// left from an earlier line.
void CheckListingLine(std::string_view line, LineFaults& faults) {
  faults.count = 0;
  switch (ClassifyListingLine(line)) {
    case ListingLineKind::Empty:
      Add(faults, {FaultKind::Blank});
      return;  // an empty line is not too long either
    case ListingLineKind::Entry:
      for (const EntryColumnRule& rule : kEntryColumnRules) {
        if (!HasCharAt(line, rule.column, rule.required))
          Add(faults, {FaultKind::MissingChar, rule.column, rule.required});
      }
      // Unlike the columns above, this one is optional: a 32-character entry passes, while one of
      // 33 or more needs the blank.
      if (line.size() > static_cast<size_t>(kEntryUploaderSeparatorColumn - 1) &&
          !HasCharAt(line, kEntryUploaderSeparatorColumn, ' '))
        Add(faults, {FaultKind::MissingChar, kEntryUploaderSeparatorColumn, ' '});
      break;
    case ListingLineKind::Description:
      if (!HasDescriptionIndent(line)) Add(faults, {FaultKind::NoIndent});
      break;
  }
  // Reached by entries and descriptions alike, so this fault comes last, after any layout faults
  // of the same line.
  if (line.size() > kMaxListingLineLength) Add(faults, {FaultKind::TooLong});
}

void AppendHeaderBlock(std::string& out, int lineNumber, std::string_view line) {
  AppendBlockStart(out, static_cast<uint32_t>(lineNumber));
  AppendLine(out, " isn't ...");
  AppendLine(out, line);
  AppendLine(out, "");
}

void AppendFaultBlock(std::string& out, uint32_t lineNumber, std::string_view line,
                      const LineFault& fault) {
  AppendBlockStart(out, lineNumber);
  AppendFaultBlockRest(out, line, fault);
}

void AppendBlockStart(std::string& out, uint32_t lineNumber) {
  out += "WARNING!  Line #";
  AppendNumber(out, lineNumber);
}

void AppendFaultBlockRest(std::string& out, std::string_view line, const LineFault& fault) {
  switch (fault.kind) {
    case FaultKind::Blank:
      AppendLine(out, " is BLANK!");
      break;
    case FaultKind::MissingChar:
      AppendLine(out, " ...");
      AppendLine(out, line);
      out += "... doesn't have a ";
      out += fault.required == '-' ? "DASH" : "SPACE";
      out += " in column #";
      AppendNumber(out, static_cast<uint32_t>(fault.column));
      AppendLine(out, ".");
      break;
    case FaultKind::NoIndent:
      AppendLine(out, "...");
      AppendLine(out, line);
      AppendLine(out, "... doesn't begin with 9 SPACES.");
      break;
    case FaultKind::TooLong:
      AppendLine(out, " ...");
      AppendLine(out, line);
      AppendLine(out, "... is longer than 79 characters.");
      break;
  }
  // An empty line closes the block, whichever fault it reports.
  AppendLine(out, "");
}

// Concerns the whole listing, so it carries no line number, and no empty line follows it.
void AppendMissingArchiveBlock(std::string& out, std::string_view archiveKey) {
  out += "WARNING!  Your \"";
  out += archiveKey;
  AppendLine(out, "\" entry wasn't found.");
}

}  // namespace quorin
