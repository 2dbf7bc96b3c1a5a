#include "popularity_files.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "frame.h"
#include "input_file.h"
#include "settings.h"
#include "textfile.h"

namespace quorin {

namespace {

// Put together byte by byte, so neither the machine's byte order nor the alignment of the buffer
// matters: 34 12 reads as 0x1234.
uint16_t ReadLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void WriteLe16(uint16_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// --- transfer log ---

TransferFields TransferFieldsOf(std::string_view line) {
  // As ExtractField with ",", in one pass: the starts of fields 1 to 6,
  // after each of the first five commas; eight bytes at a time, each
  // word's commas found at once, and the bytes after the last whole word
  // one by one.
  size_t starts[6] = {0, 0, 0, 0, 0, 0};
  int found = 1;
  const char* data = line.data();
  const size_t size = line.size();
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (; found < 6 && size - i >= 8; i += 8) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      uint64_t x = word ^ (kOnes * ',');
      // The high bit of each byte that is zero in x, that is a comma.
      uint64_t commas = ~(((x & kLow7) + kLow7) | x | kLow7);
      for (; commas != 0 && found < 6; commas &= commas - 1)
        starts[found++] = i + static_cast<size_t>(std::countr_zero(commas) >> 3) + 1;
    }
  }
  for (; i < size && found < 6; ++i) {
    if (data[i] == ',') starts[found++] = i + 1;
  }
  auto field = [&](int n, size_t width) -> std::string_view {
    if (n > found) return {};
    size_t start = starts[n - 1];
    size_t end = n < found ? starts[n] - 1 : line.size();
    return line.substr(start, std::min(end - start, width));
  };
  return {field(1, kTransferTypeWidth), field(3, kTransferDateWidth), field(5, kTransferNameWidth)};
}

std::string_view TransferType(std::string_view line) {
  return TransferFieldsOf(line).type;
}

std::string_view TransferDate(std::string_view line) {
  return TransferFieldsOf(line).date;
}

std::string_view TransferName(std::string_view line) {
  return TransferFieldsOf(line).name;
}

TransferRecord ParseTransferLine(std::string_view line) {
  // Copies the fields, so the record may outlive the line, at the price of three passes over it.
  return {Text(TransferType(line)), Text(TransferDate(line)), Text(TransferName(line))};
}

bool IsCountedDownload(const TransferRecord& record) {
  return IsDownloadType(record.type) && IsCountedName(record.name);
}

// --- free-file masks ---

Text FreeMaskOf(std::string_view line) {
  // Upper case and FixedFileName bring the mask into the form WriteListing gives its keys;
  // IsFreeFile compares the two as they stand.
  Text trimmed = UpperCase(TrimTrailing(TrimLeading(line)));
  if (trimmed.empty()) return Text();
  Text columns = FixedFileMask(trimmed);
  if (columns.empty()) return Text();
  return FixedFileName(columns);
}

void ReadFreeMasks(std::string_view path, FreeMasks& masks) {
  masks.count = 0;
  if (!FileExists(path)) return;
  TextReader reader;
  OpenTextReaderOn(reader, OpenFoundInput(path, kSolbraneName).fd, path, kListBufferSize);
  std::string line;
  while (masks.count < kMaxFreeMasks && ReadTextLine(reader, line)) {
    Text mask = FreeMaskOf(line);
    if (!mask.empty()) masks.masks[static_cast<size_t>(masks.count++)] = mask;
  }
  CloseTextReader(reader);
}

bool IsFreeFile(const FreeMasks& masks, std::string_view entryKey) {
  for (int i = 0; i < masks.count; ++i) {
    if (FixedNameMatches(entryKey, masks.masks[static_cast<size_t>(i)])) return true;
  }
  return false;
}

// --- DIR.IND ---

DirIndexRecord DecodeDirIndexRecord(const uint8_t* bytes) {
  // Bytes 16 and 17 are not kept; encoding a decoded record writes them as zeros.
  DirIndexRecord record;
  std::memcpy(record.key, bytes, kEntryKeyLength);
  record.hostFirst = ReadLe16(bytes + 12);
  record.hostSecond = ReadLe16(bytes + 14);
  return record;
}

void EncodeDirIndexRecord(const DirIndexRecord& record, uint8_t* bytes) {
  std::memcpy(bytes, record.key, kEntryKeyLength);
  WriteLe16(record.hostFirst, bytes + 12);
  WriteLe16(record.hostSecond, bytes + 14);
  bytes[16] = 0;
  bytes[17] = 0;
}

DirIndex::~DirIndex() {
  // CloseDirIndex sets fd to -1, so an index already closed is not closed a second time.
  if (fd >= 0) ::close(fd);
}

void OpenDirIndex(DirIndex& index, std::string_view path) {
  CloseDirIndex(index);
  index.path = std::string(path);
  // A directory opens for reading too; its size would pass for records (or
  // for none at all, listing nothing as if all were well).
  InputFile input = OpenFoundInput(path, kSolbraneName, "opening");
  index.fd = input.fd;
  index.records = input.size / kDirIndexRecordSize;
  index.reads = 0;
  index.whole.clear();
  index.firstSteps.clear();
  index.upper.clear();
}

void CloseDirIndex(DirIndex& index) {
  if (index.fd >= 0) ::close(index.fd);
  index.fd = -1;
}

namespace {

// Reads record number (1-based) into index.found; a failed or short read
// (the file shrank under us) is an I/O stop.
void ReadDirIndexRecord(DirIndex& index, uint64_t number) {
  uint8_t bytes[kDirIndexRecordSize];
  off_t offset = static_cast<off_t>((number - 1) * kDirIndexRecordSize);
  ssize_t got = ReadFullyAt(index.fd, reinterpret_cast<char*>(bytes), sizeof bytes, offset);
  if (got < 0) IoErrorStop("reading", index.path, errno);
  if (static_cast<size_t>(got) < sizeof bytes) IoErrorStop("reading", index.path, EIO);
  ++index.reads;
  index.found = DecodeDirIndexRecord(bytes);
}

// The records of a small index, read in one go; false for a larger one.
bool ReadWholeDirIndex(DirIndex& index) {
  const uint64_t size = index.records * kDirIndexRecordSize;
  if (size > kWholeDirIndexBytes) return false;
  if (index.whole.size() == size) return true;
  index.whole.resize(size);
  ssize_t got = ReadFullyAt(index.fd, reinterpret_cast<char*>(index.whole.data()), size, 0);
  if (got < 0) IoErrorStop("reading", index.path, errno);
  if (static_cast<uint64_t>(got) < size) IoErrorStop("reading", index.path, EIO);
  ++index.reads;
  return true;
}

DirIndexKeyWords KeyWordsAt(const uint8_t* key) {
  DirIndexKeyWords words;
  std::memcpy(&words.first, key, 8);
  std::memcpy(&words.last, key + 8, 4);
  if constexpr (std::endian::native == std::endian::little) {
    words.first = __builtin_bswap64(words.first);
    words.last = __builtin_bswap32(words.last);
  }
  return words;
}

// The key words of the record each of the first halving steps probes, from
// the step at node, which halves low to high.
void KeepFirstSteps(DirIndex& index, size_t node, uint64_t low, uint64_t high, int step) {
  if (high - low <= 1 || step == kDirIndexKeptSteps) return;
  const uint64_t middle = low + (high - low) / 2;
  index.firstSteps[node] = KeyWordsAt(&index.whole[(middle - 1) * kDirIndexRecordSize]);
  KeepFirstSteps(index, 2 * node, low, middle, step + 1);
  KeepFirstSteps(index, 2 * node + 1, middle, high, step + 1);
}

// The halving of FindInIndex over a whole index, the key of 12 bytes
// compared as two words instead of byte by byte: the same records probed in
// the same order, the same record found (or last probed) whatever the
// index holds.
uint64_t FindInWholeIndex(DirIndex& index, std::string_view key) {
  static_assert(kEntryKeyLength == 12);
  const DirIndexKeyWords sought = KeyWordsAt(reinterpret_cast<const uint8_t*>(key.data()));
  const uint8_t* records = index.whole.data();
  uint64_t low = 0;
  uint64_t high = index.records + 1;
  if (index.firstSteps.empty()) {
    index.firstSteps.resize(size_t{1} << kDirIndexKeptSteps);
    KeepFirstSteps(index, 1, low, high, 0);
  }
  uint64_t middle = 0;
  size_t node = 1;
  for (int step = 0; high - low > 1; ++step) {
    middle = low + (high - low) / 2;
    const DirIndexKeyWords at = step < kDirIndexKeptSteps
                                    ? index.firstSteps[node]
                                    : KeyWordsAt(records + (middle - 1) * kDirIndexRecordSize);
    const bool firstEqual = sought.first == at.first;
    if (firstEqual && sought.last == at.last) {
      index.found = DecodeDirIndexRecord(records + (middle - 1) * kDirIndexRecordSize);
      return middle;
    }
    // Which half, chosen without a branch: the halving's steps cannot be
    // foretold.
    const bool above = sought.first > at.first || (firstEqual && sought.last > at.last);
    const uint64_t mask = 0 - static_cast<uint64_t>(above);
    low = (middle & mask) | (low & ~mask);
    high = (high & mask) | (middle & ~mask);
    node = 2 * node + (above ? 1 : 0);
  }
  if (middle != 0) index.found = DecodeDirIndexRecord(records + (middle - 1) * kDirIndexRecordSize);
  return 0;
}

}  // namespace

uint64_t FindInIndex(DirIndex& index, std::string_view key) {
  constexpr int kKeptLevels = 16;  // at most 65,535 records kept
  uint64_t low = 0;
  uint64_t high = index.records + 1;
  const bool whole = index.records > 0 && ReadWholeDirIndex(index);
  if (whole && key.size() == kEntryKeyLength) return FindInWholeIndex(index, key);
  for (int level = 0; high - low > 1; ++level) {
    uint64_t middle = low + (high - low) / 2;
    if (whole) {
      index.found = DecodeDirIndexRecord(&index.whole[(middle - 1) * kDirIndexRecordSize]);
    } else if (level < kKeptLevels) {
      auto kept = index.upper.find(middle);
      if (kept != index.upper.end()) {
        index.found = kept->second;
      } else {
        ReadDirIndexRecord(index, middle);
        index.upper.emplace(middle, index.found);
      }
    } else {
      ReadDirIndexRecord(index, middle);
    }
    int order = CompareEntryKeys(key, std::string_view(index.found.key, kEntryKeyLength));
    if (order == 0) return middle;
    if (order > 0) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return 0;
}

// --- TOPTEN.IND ---

TopTenRecord MakeTopTenRecord(const DirIndexRecord& entry, int64_t count, PackedDateBytes since) {
  TopTenRecord record;
  std::memcpy(record.key, entry.key, kEntryKeyLength);
  record.hostFirst = entry.hostFirst;
  record.hostSecond = entry.hostSecond;
  // Clamped before the cast, which would otherwise wrap: 40000 would become -25536 instead of
  // 32767.
  if (count > kTopTenMaxCount) count = kTopTenMaxCount;
  if (count < -kTopTenMaxCount - 1) count = -kTopTenMaxCount - 1;
  record.count = static_cast<int16_t>(count);
  record.since = since;
  return record;
}

std::array<uint8_t, kTopTenRecordSize> EncodeTopTenRecord(const TopTenRecord& record) {
  std::array<uint8_t, kTopTenRecordSize> bytes{};
  std::memcpy(bytes.data(), record.key, kEntryKeyLength);
  WriteLe16(record.hostFirst, bytes.data() + 12);
  WriteLe16(record.hostSecond, bytes.data() + 14);
  bytes[16] = '*';
  bytes[17] = '*';
  // The cast to unsigned keeps the bit pattern of a negative count; 300 is stored as 2C 01.
  WriteLe16(static_cast<uint16_t>(record.count), bytes.data() + 18);
  bytes[20] = record.since.year;
  bytes[21] = record.since.month;
  bytes[22] = record.since.day;
  return bytes;
}

// --- small conversions ---

Text ShortDate(std::string_view date) {
  Text text = Cut(date, kTransferDateWidth);
  // A one-digit month leaves the date a character short; the blank moves the day back to position
  // 3. "1-05-1993" becomes " 1-05-1993" and ends as "1-5-1993".
  if (text.size() < kTransferDateWidth) text.insert(text.begin(), ' ');
  // The day's zero goes before the month's, since removing the first character would shift the
  // day.
  if (text.size() >= 4 && text[3] == '0') text.erase(3, 1);
  if (!text.empty() && (text[0] == '0' || text[0] == ' ')) text.erase(0, 1);
  return text;
}

uint8_t ByteValue(std::string_view text) {
  return SettingsNumber(Cut(text, 3));
}

PackedDateBytes PackedDate(std::string_view date) {
  Text text = Cut(date, kTransferDateWidth);
  std::string_view view(text);
  // substr throws when its start lies past the end, so a short date gives an empty day instead.
  std::string_view day = view.size() > 3 ? view.substr(3, 2) : std::string_view();
  // In the order of the struct: "01-05-1993" gives 93, 1, 5.
  return {ByteValue(RightStr(view, 2)), ByteValue(LeftStr(view, 2)), ByteValue(day)};
}

// --- SOLBRANE.TXT ---

Text ListTitle(std::string_view sinceDate, std::string_view today, std::string_view timeText) {
  Text title = "Solbrane Since ";
  title += ShortDate(sinceDate);
  title += ".  Compiled on ";
  title += ShortDate(today);
  title += " @ ";
  title += LeftStr(timeText, 5);
  return Cut(title, 80);
}

std::vector<Text> ListTitleBlock(std::string_view title) {
  // The rule starts one column before the title and is two longer, so it stands out by one on each
  // side.
  return {Text(), Text(11, ' ') + Text(title), Text(10, ' ') + Text(title.size() + 2, '-'), Text()};
}

void AppendListItem(Text& items, bool isFree, std::string_view name, int64_t count) {
  constexpr size_t kItemWidth = 19;
  constexpr size_t kCountWidth = 3;
  const size_t start = items.size();
  items += isFree ? '*' : ' ';
  std::string_view shown = name.substr(0, kDownloadNameWidth);
  items += shown;
  items.append(kDownloadNameWidth - shown.size(), ' ');
  // The count field holds 3 characters; a wider count is shown whole rather
  // than cut, so no caller reads a wrong number, and at least one blank
  // still separates it from the next item.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, count);
  const size_t width = static_cast<size_t>(written.ptr - digits);
  if (width < kCountWidth) items.append(kCountWidth - width, ' ');
  items.append(digits, width);
  const size_t length = items.size() - start;
  items.append(length + 1 < kItemWidth ? kItemWidth - length : 1, ' ');
}

Text ListItem(bool isFree, std::string_view name, int64_t count) {
  Text item;
  AppendListItem(item, isFree, name, count);
  return item;
}

Text ItemLineText(std::string_view items) {
  return "  " + Text(items);
}

std::vector<Text> ListClosingBlock(bool anyFree) {
  std::vector<Text> lines = {
      Text(),
      "   Use the TOPTEN(TT) command to view the descriptions of these files.",
      "   Use TT- to view the descriptions in REVERSE order.",
  };
  if (anyFree) lines.push_back("   * = FREE from Download Connect-Time Charges!");
  lines.push_back(Text());
  return lines;
}

}  // namespace quorin
