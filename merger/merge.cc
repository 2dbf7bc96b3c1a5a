// Merging the upload listing.
#include "merge.h"

#include "listing.h"
#include "textfile.h"
#include "tidy.h"

namespace quorin {

namespace {

// Overwrites the line from a 1-based column, never beyond its end.
void Overlay(Text& line, int column, std::string_view field) {
  size_t from = static_cast<size_t>(column - 1);
  for (size_t i = 0; i < field.size() && from + i < line.size(); ++i) line[from + i] = field[i];
}

void WriteToListing(std::string_view line, void* context) {
  WriteTextLine(*static_cast<TextWriter*>(context), line);
}

}  // namespace

Text MergeDate(std::string_view today) {
  Text date(today);
  if (date.size() < 10) date.insert(0, 1, ' ');
  Text merge = LeftStr(date, 6) + RightStr(date, 2);
  if (!merge.empty() && merge[0] == '0') merge[0] = ' ';
  return merge;
}

void StampDate(Text& line, std::string_view mergeDate) {
  Overlay(line, kEntryDateColumn, LeftStr(mergeDate, kEntryDateWidth));
}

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

std::vector<Text> ReadUploadLines(std::string_view uploadPath) {
  std::vector<Text> lines;
  TextReader upload;
  OpenTextReaderOrStop(upload, uploadPath);
  Text line;
  while (ReadTextLine(upload, line)) lines.push_back(line);
  CloseTextReader(upload);
  return lines;
}

MergeResult MergeUploads(const std::vector<Text>& uploadLines, std::string_view backupPath,
                         bool stamping, std::string_view mergeDate) {
  MergeResult result;
  // The backup is the old listing under its new name: one gone by now is
  // an error, never made anew, empty, to pass for the listing.
  TextWriter backup;
  OpenTextWriterOrStop(backup, backupPath, WriteMode::AppendExisting);

  EntryBuffer entry;
  for (Text line : uploadLines) {
    if (line.empty()) continue;
    if (line[0] == ' ') {
      AddDescriptionLine(entry, line, WriteToListing, &backup);
      continue;
    }
    FlushEntry(entry, WriteToListing, &backup);
    ++result.entries;
    if (stamping) StampDate(line, mergeDate);
    StartEntry(entry, line);
  }
  FlushEntry(entry, WriteToListing, &backup);
  CloseTextWriter(backup);
  return result;
}

}  // namespace quorin
