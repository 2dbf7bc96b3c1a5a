// The merge of the upload listing into the listing backup: the merge date,
// its stamping into entry lines, and the entries appended with their
// descriptions tidied.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text.h"

namespace quorin {

// "mm-dd-yy" from today's "mm-dd-yyyy", a leading "0" shown as a blank.
Text MergeDate(std::string_view today);
// The date over columns 22-29, as far as the line reaches.
void StampDate(Text& line, std::string_view mergeDate);
// The size right-aligned over columns 14-20 as far as the line reaches,
// after the date. Sizes of 8 digits or more are shown in whole kilobytes
// (rounded up) with "K", or megabytes with "M", so they keep to the field.
void StampDateAndSize(Text& line, std::string_view mergeDate, uint64_t size);
// The 7 columns of a size.
Text SizeColumns(uint64_t size);

struct MergeResult {
  uint64_t entries = 0;  // entry lines of the upload listing
};

// The name the merger's stops give.
constexpr const char* kMergerName = "TOLVENA";

// The upload listing's lines as the text reader gives them (at most 255
// characters each), read whole, so the run knows every entry before it
// changes the listing. Only a regular file is read, and only as far as
// fstat said it reaches when it was opened, so a device or a FIFO put in
// its place never feeds the run an endless stream: one is a stop naming
// the file; a file that cannot be opened or read is an I/O stop.
std::vector<Text> ReadUploadLines(std::string_view uploadPath);
// The same from a descriptor of it the caller opened (and keeps): its first
// size bytes.
std::vector<Text> ReadUploadLines(int fd, std::string_view uploadPath, uint64_t size);

// Appends every entry of the upload listing's lines to the listing backup:
// the entry line (date stamped when stamping is on) and its tidied
// description lines. Empty lines and descriptions before the first entry
// are dropped. The backup must exist: a missing one is an I/O stop, not a
// new file. Errors of opening or writing are I/O stops.
MergeResult MergeUploads(const std::vector<Text>& uploadLines, std::string_view backupPath,
                         bool stamping, std::string_view mergeDate);

// The bytes MergeUploads appends for these lines (each line with its CR LF),
// before anything is written: tidying makes descriptions longer (tabs,
// blanks after sentences, wrapped lines), so this can be well above the
// upload listing's size.
uint64_t MergedBytes(const std::vector<Text>& uploadLines, bool stamping,
                     std::string_view mergeDate);
// The lines themselves (without their line ends), in order; gives the
// number of entries.
uint64_t MergedLines(const std::vector<Text>& uploadLines, bool stamping,
                     std::string_view mergeDate, std::vector<Text>& lines);

}  // namespace quorin
