// The files of the popularity list: what SOLBRANE takes from the host's
// transfer log and DIR.IND, the free-file masks, and what it writes for the
// host: the records of TOPTEN.IND and the lines of SOLBRANE.TXT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "listing.h"
#include "text.h"

namespace quorin {

constexpr std::string_view kSolbraneName = "SOLBRANE";

// The popularity list reads and writes its text files through this buffer.
constexpr size_t kListBufferSize = 61440;

// --- transfer log ---

// Widths the log's fields are kept to.
constexpr size_t kTransferTypeWidth = 3;
constexpr size_t kTransferDateWidth = 10;
constexpr size_t kTransferNameWidth = 13;
// Names as the download table keeps them.
constexpr size_t kDownloadNameWidth = 12;

// The fields of one transfer-log line that matter here: 1, 3 and 5.
struct TransferRecord {
  Text type;  // "UD", "xD", ... : a download when its second character is "D"
  Text date;  // "mm-dd-yyyy"
  Text name;  // the transferred file, e.g. FILE.ZIP
};

TransferRecord ParseTransferLine(std::string_view line);
// A download whose name does not end in "*".
bool IsCountedDownload(const TransferRecord& record);

// Fields 1, 3 and 5 as views into the line, found in one pass: for the scan
// of the whole log.
struct TransferFields {
  std::string_view type, date, name;
};
TransferFields TransferFieldsOf(std::string_view line);
// The fields one by one, as views into the line.
std::string_view TransferType(std::string_view line);
std::string_view TransferDate(std::string_view line);
std::string_view TransferName(std::string_view line);
// Inline, as the next one: asked of every line of the log.
inline bool IsDownloadType(std::string_view type) {
  return type.size() >= 2 && type[1] == 'D';
}
// False for a name ending in "*", which is never counted.
inline bool IsCountedName(std::string_view name) {
  return name.empty() || name.back() != '*';
}

// --- free-file masks ---

constexpr int kMaxFreeMasks = 100;

struct FreeMasks {
  int count = 0;
  std::array<Text, kMaxFreeMasks> masks;  // 12 fixed columns each
};

// One line of the mask list as a mask in the 12 fixed columns; "" when the
// line holds no usable mask (blank, or a name part longer than 8).
Text FreeMaskOf(std::string_view line);
// Reads the mask list when it exists; a missing list leaves no mask. Lines
// without a usable mask are skipped; reading ends at 100 masks. A list that
// is not a regular file (a FIFO, a device) stops the run, as one that cannot
// be read does.
void ReadFreeMasks(std::string_view path, FreeMasks& masks);
// True when one of the masks matches the entry key.
bool IsFreeFile(const FreeMasks& masks, std::string_view entryKey);

// --- DIR.IND ---

constexpr size_t kDirIndexRecordSize = 18;

struct DirIndexRecord {
  char key[kEntryKeyLength];  // the entry key, no length byte
  uint16_t hostFirst;         // bytes 12-13, the host's own values
  uint16_t hostSecond;        // bytes 14-15
};

DirIndexRecord DecodeDirIndexRecord(const uint8_t* bytes);
void EncodeDirIndexRecord(const DirIndexRecord& record, uint8_t* bytes);

constexpr uint64_t kWholeDirIndexBytes = 2u << 20;

// A key's first 8 and last 4 bytes as numbers that order as the bytes do,
// compared one by one as unsigned: big-endian words.
struct DirIndexKeyWords {
  uint64_t first = 0;
  uint32_t last = 0;
};
// Halving steps whose records a whole index keeps apart as key words.
constexpr int kDirIndexKeptSteps = 9;

// DIR.IND opened for lookups by record number; the descriptor is closed with
// the object.
struct DirIndex {
  int fd = -1;
  std::string path;
  uint64_t records = 0;  // whole records: the size divided by 18
  uint64_t reads = 0;    // reads of the file so far
  DirIndexRecord found{};
  // An index of up to kWholeDirIndexBytes is read whole at the first
  // lookup, in one read, and searched here.
  std::vector<uint8_t> whole;
  // Of a whole index, the keys of the records its first halving steps
  // probe, which every lookup passes, side by side so that they stay in the
  // cache: the first step's at 1, the two after step n's at 2n and 2n + 1.
  std::vector<DirIndexKeyWords> firstSteps;
  // Of a larger one, the records of the first halving steps, which every
  // lookup passes, kept once read so that each lookup reads only the deeper
  // ones from the file, a record at a time.
  std::unordered_map<uint64_t, DirIndexRecord> upper;
  DirIndex() = default;
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;
  ~DirIndex();
};

// Opens the index read-only (HostPath applied) or stops with the I/O report;
// a FIFO or a device is a stop too. Its records are those of its size then.
void OpenDirIndex(DirIndex& index, std::string_view path);
void CloseDirIndex(DirIndex& index);
// The 1-based number of the record whose key equals the 12-character key,
// found by halving (the records stand in ascending key order); 0 when there
// is none. The record found is left in index.found. A read error stops.
uint64_t FindInIndex(DirIndex& index, std::string_view key);

// --- TOPTEN.IND ---

constexpr size_t kTopTenRecordSize = 23;
// A count that does not fit the record's signed 16 bits is stored as this.
constexpr int16_t kTopTenMaxCount = 32767;

struct PackedDateBytes {
  uint8_t year;  // last two digits
  uint8_t month;
  uint8_t day;
};

struct TopTenRecord {
  char key[kEntryKeyLength];
  uint16_t hostFirst;
  uint16_t hostSecond;
  int16_t count;
  PackedDateBytes since;
};

TopTenRecord MakeTopTenRecord(const DirIndexRecord& entry, int64_t count, PackedDateBytes since);
// The record's 23 bytes, numbers little-endian, "**" in bytes 16-17.
std::array<uint8_t, kTopTenRecordSize> EncodeTopTenRecord(const TopTenRecord& record);

// --- small conversions ---

// The date without leading zeros in the month and the day: '01-05-1993'
// gives '1-5-1993'.
Text ShortDate(std::string_view date);
// The text read as a whole number like a settings Number line, low 8 bits.
uint8_t ByteValue(std::string_view text);
// Year (last 2 characters), month (first 2) and day (characters 4-5).
PackedDateBytes PackedDate(std::string_view date);

// --- SOLBRANE.TXT ---

// Item lines are written as soon as they grow beyond this.
constexpr size_t kItemLineLimit = 70;

// "Solbrane Since <date>.  Compiled on <today> @ <hh:mm>", at most 80.
Text ListTitle(std::string_view sinceDate, std::string_view today, std::string_view timeText);
// Lines 1-4: an empty line, the title, its rule, an empty line.
std::vector<Text> ListTitleBlock(std::string_view title);
// One item of 19 characters: the free mark, the name in 12, the count in 3,
// 3 blanks. A count above 999 is shown whole, eating into the blanks.
Text ListItem(bool isFree, std::string_view name, int64_t count);
// The same item appended to items.
void AppendListItem(Text& items, bool isFree, std::string_view name, int64_t count);
// An item line as written: 2 blanks in front.
Text ItemLineText(std::string_view items);
// The closing lines; the free-charges line only when a listed file was free.
std::vector<Text> ListClosingBlock(bool anyFree);

}  // namespace quorin
