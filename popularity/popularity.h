// The stages of SOLBRANE's run that do not depend on the screen: its
// parameter, the download table filled from the transfer log, the order of
// the list and the listing of the counted files into TOPTEN.IND and
// SOLBRANE.TXT.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "parallel_scan.h"
#include "popularity_files.h"
#include "progress.h"
#include "text.h"
#include "textfile.h"

namespace quorin {

// --- the command-line parameter: seven fields separated by "/" ---

constexpr char kTitleBlankCode = static_cast<char>(219);

struct SolbraneParameter {
  uint8_t node = 0;        // 1: holds its place only
  Text logPath;            // 2: the transfer log
  Text outputPrefix;       // 3: where SOLBRANE.TXT (and a second TOPTEN.IND) go
  Text systemName;         // 4: with code 219 turned into blanks
  uint8_t foreground = 0;  // 5
  uint8_t background = 0;  // 6
  int64_t threshold = 0;   // 7: a file is listed from this count on
};

// Missing fields are empty; malformed numbers are 0.
SolbraneParameter SplitParameter(std::string_view parameter);
// What the run goes on without, one warning each: a number field (1, 5, 6,
// 7) that is no whole number, so 0, and what follows the seventh field.
std::vector<Text> UnreadFields(std::string_view parameter);
// The title-bar label: the system's name, " is Running ", "SOLBRANE".
Text SolbraneLabel(const SolbraneParameter& parameter);

// --- the download table ---

constexpr size_t kMaxDownloadNames = 4600;

// A name of the table (at most 12 characters) packed into two words with
// its length, so that names are hashed and compared without their text.
struct PackedName {
  uint64_t low = 0, high = 0;
  bool operator==(const PackedName&) const = default;
};
// Up to eight bytes from at, the first in the lowest byte, read without
// going beyond at + length.
inline uint64_t LoadPackedWord(const char* at, size_t length) {
  uint64_t word = 0;
  if (length >= 4) {
    uint32_t first, last;
    std::memcpy(&first, at, 4);
    std::memcpy(&last, at + length - 4, 4);
    // The two reads overlap with the same bytes in the same places.
    return first | static_cast<uint64_t>(last) << (8 * (length - 4));
  }
  for (size_t i = 0; i < length; ++i)
    word |= static_cast<uint64_t>(static_cast<uint8_t>(at[i])) << (8 * i);
  return word;
}

// Inline: every counted download packs its name.
inline PackedName PackName(std::string_view name) {
  PackedName packed;
  size_t length = std::min(name.size(), kDownloadNameWidth);
  if constexpr (std::endian::native == std::endian::little) {
    packed.low = LoadPackedWord(name.data(), std::min<size_t>(length, 8));
    if (length > 8) packed.high = LoadPackedWord(name.data() + 8, length - 8);
  } else {
    for (size_t i = 0; i < length; ++i) {
      uint64_t byte = static_cast<uint8_t>(name[i]);
      if (i < 8) {
        packed.low |= byte << (8 * i);
      } else {
        packed.high |= byte << (8 * (i - 8));
      }
    }
  }
  packed.high |= static_cast<uint64_t>(length) << 56;
  return packed;
}

// The name a packed name holds.
Text UnpackName(const PackedName& packed);

// An index of packed names: open addressing over a power-of-two number of
// entries, each a slot plus 1 (0: free). The entry of the name, or the free
// entry where it would go. Inline: every counted download looks its name up.
inline size_t NameIndexEntry(const std::vector<uint16_t>& index,
                             const std::vector<PackedName>& packed, const PackedName& name) {
  const size_t mask = index.size() - 1;
  uint64_t mixed = name.low * 0x9E3779B97F4A7C15ull ^ name.high * 0xC2B2AE3D27D4EB4Full;
  size_t at = static_cast<size_t>(mixed >> 40) & mask;
  while (index[at] != 0 && !(packed[index[at] - 1] == name)) at = (at + 1) & mask;
  return at;
}

// Names in order of first appearance with their counts, as two arrays
// reserved once; the index only finds a name's slot faster than a search
// from the first entry would, with the same result: open addressing over
// the packed names, each entry the slot plus 1 (0: free), small enough to
// stay in the cache.
constexpr size_t kNameIndexSize = 8192;  // a power of two, under 60 % full
struct DownloadTable {
  std::vector<Text> names;
  std::vector<int32_t> counts;
  std::vector<PackedName> packed;  // the names packed, slot by slot
  std::vector<uint16_t> index;     // empty until the first name
};

constexpr size_t kNoDownloadSlot = static_cast<size_t>(-1);

void ReserveDownloadTable(DownloadTable& table);
// The slot of a name (compared exactly, case included), or kNoDownloadSlot.
size_t FindDownloadName(const DownloadTable& table, std::string_view name);
size_t FindPackedName(const DownloadTable& table, const PackedName& name);
// Counts one download of the name (at most 12 characters) and gives its
// slot; kNoDownloadSlot, with nothing counted, when the name is new and the
// table is full.
size_t CountDownloadAt(DownloadTable& table, std::string_view name);
bool CountDownload(DownloadTable& table, std::string_view name);
// Adds a name the table does not hold, with its count, at the end.
size_t AddDownloadName(DownloadTable& table, std::string_view name, int32_t count);
size_t AddPackedName(DownloadTable& table, const PackedName& name, int32_t count);

struct ScanResult {
  Text sinceDate;          // date of the first counted download
  uint64_t lines = 0;      // lines read
  bool tableFull = false;  // the scan ended at a name the table had no room for
};

// The scan's plan: PlanScan's, with chunks of at least
// kMinTransferChunkBytes unless a knob is set. A chunk costs a table of its names and a merge of
// them on the calling thread, up to 4,600 each, whatever its lines: chunks
// of at least some 70,000 lines keep that a small part.
constexpr uint64_t kMinTransferChunkBytes = 4u << 20;
ScanPlan PlanTransferScan(const ScanSettings& settings, uint64_t size, unsigned cores);

// Reads the transfer log (freshly opened) to its end, or to the first
// download of a name beyond the table's limit, into the table (emptied
// first), on the threads the plan gives. The bar (when given) grows by the
// bytes read against logSize: every 50th line on one thread, every chunk on
// several.
ScanResult ScanTransferLog(TextReader& log, uint64_t logSize, DownloadTable& table,
                           ProgressBar* bar, const ScanPlan& plan = ScanPlan{});

// --- the order of the list ---

// Counts from the highest down, equal counts by ascending names (character
// codes); the table's index is dropped, the names and counts move together.
void SortDownloads(DownloadTable& table);
// Blocks the sort stage shows: one per halving gap from n down to 0.
int SortBlockCount(size_t entries);

// --- the listing ---

struct ListingOutputs {
  TextWriter* topTen = nullptr;        // line 32's TOPTEN.IND
  TextWriter* secondTopTen = nullptr;  // field 3's, when it is another file
  TextWriter* list = nullptr;          // SOLBRANE.TXT, after its title block
};

struct ListingResult {
  int listed = 0;  // files written to TOPTEN.IND and SOLBRANE.TXT
  int free = 0;    // of them free of charges
};

// Every entry counted at least threshold times that DIR.IND knows becomes a
// TOPTEN.IND record and an item of SOLBRANE.TXT; the last, partly filled
// item line is written too. The bar (when given) grows by entry against n.
ListingResult WriteListing(const DownloadTable& table, int64_t threshold, PackedDateBytes since,
                           DirIndex& index, const FreeMasks& masks, const ListingOutputs& outputs,
                           ProgressBar* bar);

}  // namespace quorin
