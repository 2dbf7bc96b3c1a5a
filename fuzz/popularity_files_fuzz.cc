// The transfer-log fields, the free-file masks and the SOLBRANE.TXT lines
// from the lines of a fuzzed transfer log.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "popularity_files.h"
#include "text.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  std::string_view key = input.Take();
  std::string_view bytes = input.Rest();

  // Allocated once and reused: setting count to 0 is what empties it, and masks left from an
  // earlier input lie past count until overwritten.
  static FreeMasks* masks = new FreeMasks;
  masks->count = 0;
  Text anyName;
  quorin::fuzz::ForEachLine(bytes, [&](std::string_view line) {
    TransferRecord record = ParseTransferLine(line);
    Require(record.type.size() <= kTransferTypeWidth);
    Require(record.date.size() <= kTransferDateWidth);
    Require(record.name.size() <= kTransferNameWidth);
    // The three single-field readers must agree with the one-pass parse of the same line.
    Require(record.type == TransferType(line) && record.date == TransferDate(line) &&
            record.name == TransferName(line));
    // The one-pass fields are the fields as ExtractField splits the line.
    Require(record.type == Cut(ExtractField(line, ",", 1), kTransferTypeWidth));
    Require(record.date == Cut(ExtractField(line, ",", 3), kTransferDateWidth));
    Require(record.name == Cut(ExtractField(line, ",", 5), kTransferNameWidth));
    IsCountedDownload(record);
    IsDownloadType(record.type);
    IsCountedName(record.name);
    ShortDate(record.date);
    PackedDate(record.date);
    ByteValue(line);
    Text mask = FreeMaskOf(line);
    Require(mask.empty() || mask.size() == kEntryKeyLength);
    // Once kMaxFreeMasks are held, further masks are dropped, so count never passes that limit.
    if (!mask.empty() && masks->count < kMaxFreeMasks) masks->masks[masks->count++] = mask;
    // Spreads the count over both signs and several widths: an empty line gives -50000, one
    // character 950003 and 255 characters 254950765.
    int64_t count = static_cast<int64_t>(line.size()) * 1000003 - 50000;
    ListItem(line.size() % 2 == 0, record.name, count);
    ItemLineText(line);
    ListTitle(record.date, line, record.type);
    ListTitleBlock(line);
    // Keeps the name from the last line, so the lookup after the loop has a key from the log
    // itself as well as the fuzzed one.
    anyName = record.name;
  });
  IsFreeFile(*masks, key);
  IsFreeFile(*masks, EntryKey(anyName));
  return 0;
}
