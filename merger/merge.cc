// Merging the upload listing.
#include "merge.h"

#include <unistd.h>

#include "frame.h"
#include "input_file.h"
#include "listing.h"
#include "textfile.h"
#include "tidy.h"

namespace quorin {

namespace {

// Overwrites the line from a 1-based column, never beyond its end.
void Overlay(Text& line, int column, std::string_view field) {
  // Column 1 is index 0, so column must be at least 1. When the line ends before the column, the
  // loop's second test fails at once and nothing changes.
  size_t from = static_cast<size_t>(column - 1);
  for (size_t i = 0; i < field.size() && from + i < line.size(); ++i) line[from + i] = field[i];
}

// The context must point to an open TextWriter; MergeUploads passes its backup writer.
void WriteToListing(std::string_view line, void* context) {
  WriteTextLine(*static_cast<TextWriter*>(context), line);
}

}  // namespace

Text MergeDate(std::string_view today) {
  Text date(today);
  // Only one blank goes in front, enough for a one-digit month: "1-05-1993" becomes " 1-05-1993",
  // so the first six characters are again month, day and both dashes.
  if (date.size() < 10) date.insert(0, 1, ' ');
  Text merge = LeftStr(date, 6) + RightStr(date, 2);
  if (!merge.empty() && merge[0] == '0') merge[0] = ' ';
  return merge;
}

void StampDate(Text& line, std::string_view mergeDate) {
  Overlay(line, kEntryDateColumn, LeftStr(mergeDate, kEntryDateWidth));
}

// Each unit divides by 1024 and rounds up, until at most six digits are left beside the letter.
// 10000000 gives (10000000 + 1023) / 1024 = 9766, so "9766K" padded to "  9766K".
Text SizeColumns(uint64_t size) {
  constexpr uint64_t kFits = 9999999;
  Text digits;
  if (size <= kFits) {
    digits = std::to_string(size);
  } else {
    // 999,999 units of the next size up still fit with their letter.
    const char* units = "KMGT";
    uint64_t value = size;
    for (const char* unit = units; *unit != '\0'; ++unit) {
      value = (value + 1023) / 1024;
      // The last unit is taken whatever the value, so digits is set on every path.
      if (value <= 999999 || unit[1] == '\0') {
        digits = std::to_string(value) + *unit;
        break;
      }
    }
  }
  return PadLeft(RightStr(digits, kEntrySizeWidth), kEntrySizeWidth);
}

void StampDateAndSize(Text& line, std::string_view mergeDate, uint64_t size) {
  StampDate(line, mergeDate);
  Overlay(line, kEntrySizeColumn, SizeColumns(size));
}

std::vector<Text> ReadUploadLines(int fd, std::string_view uploadPath, uint64_t size) {
  std::vector<Text> lines;
  TextReader upload;
  OpenSharedTextReader(upload, fd, uploadPath, 0, size, kTextBufferSize);
  Text line;
  while (ReadTextLine(upload, line)) lines.push_back(line);
  // ReadTextLine ends the loop on a read error as well as at the end, so only this check keeps a
  // partly read listing from passing as whole.
  if (upload.readError != 0) IoErrorStop("reading", uploadPath, upload.readError);
  CloseTextReader(upload);
  return lines;
}

std::vector<Text> ReadUploadLines(std::string_view uploadPath) {
  InputFile input = OpenInputFile(uploadPath);
  if (input.state == InputState::NotRegular) InputFileStop(uploadPath, input, kMergerName);
  if (input.state != InputState::Open) IoErrorStop("opening", uploadPath, input.error);
  std::vector<Text> lines = ReadUploadLines(input.fd, uploadPath, input.size);
  // The overload above leaves the descriptor open, so it is closed here.
  close(input.fd);
  return lines;
}

namespace {

// Hands every line the merge appends to the sink, in order; gives the
// number of entries.
uint64_t ForEachMergedLine(const std::vector<Text>& uploadLines, bool stamping,
                           std::string_view mergeDate, LineSink sink, void* context) {
  // Writing, counting and collecting all take this one walk and differ only in the sink, so the
  // byte count matches what is written as long as the arguments are the same.
  uint64_t entries = 0;
  EntryBuffer entry;
  // The line is a copy: stamping must not reach the caller's lines, which may be walked again.
  for (Text line : uploadLines) {
    if (line.empty()) continue;
    if (line[0] == ' ') {
      AddDescriptionLine(entry, line, sink, context);
      continue;
    }
    // The buffer holds one entry at a time, so the previous one goes to the sink before the next
    // starts.
    FlushEntry(entry, sink, context);
    ++entries;
    if (stamping) StampDate(line, mergeDate);
    StartEntry(entry, line);
  }
  // No later entry line follows to push the last entry out.
  FlushEntry(entry, sink, context);
  return entries;
}

void CountLineBytes(std::string_view line, void* context) {
  *static_cast<uint64_t*>(context) += line.size() + kListingLineEndBytes;
}

// The view is copied into a Text of its own, so the kept line doesn't depend on the walk's
// buffers.
void KeepLine(std::string_view line, void* context) {
  static_cast<std::vector<Text>*>(context)->emplace_back(line);
}

}  // namespace

MergeResult MergeUploads(const std::vector<Text>& uploadLines, std::string_view backupPath,
                         bool stamping, std::string_view mergeDate) {
  MergeResult result;
  // The backup is the old listing under its new name: one gone by now is
  // an error, never made anew, empty, to pass for the listing.
  TextWriter backup;
  OpenTextWriterOrStop(backup, backupPath, WriteMode::AppendExisting);
  result.entries = ForEachMergedLine(uploadLines, stamping, mergeDate, WriteToListing, &backup);
  CloseTextWriter(backup);
  return result;
}

uint64_t MergedBytes(const std::vector<Text>& uploadLines, bool stamping,
                     std::string_view mergeDate) {
  uint64_t bytes = 0;
  ForEachMergedLine(uploadLines, stamping, mergeDate, CountLineBytes, &bytes);
  return bytes;
}

uint64_t MergedLines(const std::vector<Text>& uploadLines, bool stamping,
                     std::string_view mergeDate, std::vector<Text>& lines) {
  // Lines are added behind what the vector already holds; it is not cleared.
  return ForEachMergedLine(uploadLines, stamping, mergeDate, KeepLine, &lines);
}

}  // namespace quorin
