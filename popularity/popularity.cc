#include "popularity.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "frame.h"
#include "settings.h"
#include "transfer_chunk.h"

namespace quorin {

namespace {

constexpr size_t kPathWidth = 64;
constexpr size_t kSystemNameWidth = 31;
constexpr size_t kColourWidth = 4;
constexpr uint64_t kScanBarLines = 50;

Text Field(std::string_view parameter, int n) {
  return ExtractField(parameter, "/", n);
}

// The text a number field is read from: the colours only by their first 4
// characters.
Text NumberField(std::string_view parameter, int n) {
  return n == 5 || n == 6 ? Cut(Field(parameter, n), kColourWidth) : Field(parameter, n);
}

}  // namespace

// --- the command-line parameter ---

SolbraneParameter SplitParameter(std::string_view parameter) {
  SolbraneParameter result;
  result.node = SettingsNumber(NumberField(parameter, 1));
  result.logPath = Cut(Field(parameter, 2), kPathWidth);
  result.outputPrefix = Cut(Field(parameter, 3), kPathWidth);
  result.systemName = Cut(Field(parameter, 4), kSystemNameWidth);
  std::replace(result.systemName.begin(), result.systemName.end(), kTitleBlankCode, ' ');
  result.foreground = SettingsNumber(NumberField(parameter, 5));
  result.background = SettingsNumber(NumberField(parameter, 6));
  int64_t threshold = 0;
  if (ParseWholeNumber(NumberField(parameter, 7), threshold)) result.threshold = threshold;
  return result;
}

std::vector<Text> UnreadFields(std::string_view parameter) {
  struct Number {
    int n;
    const char* meaning;
  };
  static constexpr Number kNumbers[] = {
      {1, "node 0"}, {5, "colour 0"}, {6, "colour 0"}, {7, "threshold 0"}};
  std::vector<Text> warnings;
  for (const Number& number : kNumbers) {
    int64_t value = 0;
    if (ParseWholeNumber(NumberField(parameter, number.n), value)) continue;
    warnings.push_back("field " + std::to_string(number.n) + " " +
                       Quoted(Field(parameter, number.n)) +
                       " is not a whole number: " + number.meaning);
  }
  // Fields after the seventh are not used.
  int fields = 1;
  for (size_t at = 0; at < parameter.size(); ++at) {
    if (parameter[at] == '/' && ++fields == 8) {
      warnings.push_back(Quoted(parameter.substr(at + 1)) + " after the seventh field is ignored");
      break;
    }
  }
  return warnings;
}

Text SolbraneLabel(const SolbraneParameter& parameter) {
  return parameter.systemName + " is Running " + Text(kSolbraneName);
}

// --- the download table ---

namespace {

// A full table stores slot 4599 as 4600; that must fit the 16-bit entries, with 0 left to mean
// free.
static_assert(kMaxDownloadNames < UINT16_MAX);

size_t IndexEntryOf(const DownloadTable& table, const PackedName& name) {
  return NameIndexEntry(table.index, table.packed, name);
}

size_t AddAt(DownloadTable& table, size_t entry, const PackedName& packed, Text name,
             int32_t count) {
  size_t slot = table.names.size();
  table.index[entry] = static_cast<uint16_t>(slot + 1);
  table.packed.push_back(packed);
  table.names.push_back(std::move(name));
  table.counts.push_back(count);
  return slot;
}

}  // namespace

Text UnpackName(const PackedName& packed) {
  const size_t length = std::min(static_cast<size_t>(packed.high >> 56), kDownloadNameWidth);
  if constexpr (std::endian::native == std::endian::little) {
    // The words hold the bytes in their order.
    char bytes[16];
    std::memcpy(bytes, &packed.low, 8);
    std::memcpy(bytes + 8, &packed.high, 8);
    return Text(bytes, length);
  }
  Text name(length, '\0');
  for (size_t i = 0; i < name.size(); ++i)
    name[i] = static_cast<char>(i < 8 ? packed.low >> (8 * i) : packed.high >> (8 * (i - 8)));
  return name;
}

void ReserveDownloadTable(DownloadTable& table) {
  table.names.clear();
  table.counts.clear();
  table.packed.clear();
  table.names.reserve(kMaxDownloadNames);
  table.counts.reserve(kMaxDownloadNames);
  table.packed.reserve(kMaxDownloadNames);
  // Zeroed along with the vectors, since an old entry would point at a slot that no longer exists.
  table.index.assign(kNameIndexSize, 0);
}

size_t FindPackedName(const DownloadTable& table, const PackedName& name) {
  if (table.index.empty()) return kNoDownloadSlot;
  uint16_t slotPlusOne = table.index[IndexEntryOf(table, name)];
  return slotPlusOne == 0 ? kNoDownloadSlot : slotPlusOne - 1u;
}

size_t FindDownloadName(const DownloadTable& table, std::string_view name) {
  return FindPackedName(table, PackName(name));
}

size_t AddPackedName(DownloadTable& table, const PackedName& name, int32_t count) {
  if (table.index.empty()) table.index.assign(kNameIndexSize, 0);
  return AddAt(table, IndexEntryOf(table, name), name, UnpackName(name), count);
}

size_t AddDownloadName(DownloadTable& table, std::string_view name, int32_t count) {
  return AddPackedName(table, PackName(name), count);
}

size_t CountDownloadAt(DownloadTable& table, std::string_view name) {
  if (table.index.empty()) table.index.assign(kNameIndexSize, 0);
  PackedName packed = PackName(name);
  size_t entry = IndexEntryOf(table, packed);
  if (table.index[entry] != 0) {
    size_t slot = table.index[entry] - 1u;
    ++table.counts[slot];
    return slot;
  }
  if (table.names.size() >= kMaxDownloadNames) return kNoDownloadSlot;
  return AddAt(table, entry, packed, Text(name), 1);
}

bool CountDownload(DownloadTable& table, std::string_view name) {
  return CountDownloadAt(table, name) != kNoDownloadSlot;
}

ScanPlan PlanTransferScan(const ScanSettings& settings, uint64_t size, unsigned cores) {
  ScanPlan plan = PlanScan(settings, size, cores);
  if (settings.threads > 0 || settings.chunkBytes > 0 || plan.chunkBytes >= kMinTransferChunkBytes)
    return plan;
  plan.chunkBytes = kMinTransferChunkBytes;
  plan.chunks = size == 0 ? 1 : (size - 1) / plan.chunkBytes + 1;
  plan.threads = static_cast<unsigned>(std::min<uint64_t>(plan.threads, plan.chunks));
  return plan;
}

namespace {

constexpr size_t kRecountBufferBytes = 256u << 10;

// The chunk a merge could not add, its lines read again from the log where
// the scan found them and counted through RecountTransferLine. True when
// the scan goes on after it.
bool RecountFromLog(const TextReader& log, const ScanSpan& span, TransferScanState& state,
                    DownloadTable& table) {
  TextReader reader;
  OpenSharedTextReader(reader, log.fd, log.path, span.start, UINT64_MAX, kRecountBufferBytes);
  reader.skipLf = span.skipLf;
  reader.fillEnd = span.end;
  ForEachTextLineViewUntil(
      reader, span.end, [&] { return !state.recount; },
      [&](std::string_view line) { RecountTransferLine(state, table, line); });
  if (reader.readError != 0) IoErrorStop("reading", log.path, reader.readError);
  return FinishTransferRecount(state);
}

}  // namespace

ScanResult ScanTransferLog(TextReader& log, uint64_t logSize, DownloadTable& table,
                           ProgressBar* bar, const ScanPlan& plan) {
  ReserveDownloadTable(table);
  TransferScanState state;
  // Chunks counted on the threads the plan gives, merged here in file order
  // up to the first download of a name without room; on one thread the
  // scan ends right after that line, as a pass from the top does.
  ScanTextLines<TransferChunk>(
      log, plan, kScanBarLines, ScanTransferChunkLine,
      [&](const TransferChunk& chunk, const ScanSpan& span) {
        if (MergeTransferChunk(state, table, chunk)) return true;
        return state.recount && RecountFromLog(log, span, state, table);
      },
      [&](uint64_t done) {
        if (bar != nullptr) AdvanceProgressBar(*bar, done, logSize);
      },
      [&](TransferChunk& chunk) { return CountEndsWithin(table, chunk); });
  return state.result;
}

// --- the order of the list ---

namespace {

// A name's first 8 bytes, zero-padded, as a number that orders as they do
// (big-endian): names whose words differ order as their words; names whose
// words are equal are compared whole.
uint64_t NameOrderWord(std::string_view name) {
  uint8_t bytes[8] = {};
  std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), 8));
  uint64_t word = 0;
  for (uint8_t byte : bytes) word = word << 8 | byte;
  return word;
}

// The order of the list as twelve bytes: the count (highest first: its bits
// turned so that a higher count is a lower number), then the name's word.
struct SortEntry {
  uint64_t word;
  uint32_t countKey;
  uint32_t slot;
};
constexpr int kSortDigits = 12;

uint8_t SortDigit(const SortEntry& entry, int digit) {
  return static_cast<uint8_t>(digit < 8 ? entry.word >> (8 * digit)
                                        : entry.countKey >> (8 * (digit - 8)));
}

// Sorted by their twelve bytes, a byte at a time from the last (each pass
// keeps the order of the one before among equal bytes); a byte that all
// entries share is passed over.
void SortByKeys(std::vector<SortEntry>& entries) {
  std::vector<SortEntry> other(entries.size());
  for (int digit = 0; digit < kSortDigits; ++digit) {
    size_t starts[256] = {};
    for (const SortEntry& entry : entries) ++starts[SortDigit(entry, digit)];
    if (entries.empty() || starts[SortDigit(entries[0], digit)] == entries.size()) continue;
    size_t at = 0;
    for (size_t& start : starts) {
      size_t count = start;
      start = at;
      at += count;
    }
    for (const SortEntry& entry : entries) other[starts[SortDigit(entry, digit)]++] = entry;
    entries.swap(other);
  }
}

}  // namespace

void SortDownloads(DownloadTable& table) {
  std::vector<SortEntry> order(table.names.size());
  for (size_t slot = 0; slot < order.size(); ++slot) {
    // The sign bit turned over orders the counts as unsigned numbers; all
    // bits turned over, from the highest down.
    uint32_t biased = static_cast<uint32_t>(table.counts[slot]) ^ 0x80000000u;
    order[slot] = {NameOrderWord(table.names[slot]), ~biased, static_cast<uint32_t>(slot)};
  }
  SortByKeys(order);
  // Equal counts and equal first 8 bytes: the names compared whole.
  for (size_t first = 0; first < order.size();) {
    size_t end = first + 1;
    while (end < order.size() && order[end].word == order[first].word &&
           order[end].countKey == order[first].countKey)
      ++end;
    if (end - first > 1) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                order.begin() + static_cast<std::ptrdiff_t>(end),
                [&table](const SortEntry& a, const SortEntry& b) {
                  return table.names[a.slot] < table.names[b.slot];
                });
    }
    first = end;
  }
  std::vector<Text> names;
  std::vector<int32_t> counts;
  names.reserve(order.size());
  counts.reserve(order.size());
  for (const SortEntry& entry : order) {
    names.push_back(std::move(table.names[entry.slot]));
    counts.push_back(table.counts[entry.slot]);
  }
  table.names = std::move(names);
  table.counts = std::move(counts);
  table.index.clear();
  table.packed.clear();
}

int SortBlockCount(size_t entries) {
  // The bit width is the number of halvings down to 0: 5, 2, 1 makes 3 blocks, and 4600 entries
  // make 13.
  return entries <= 1 ? 1 : static_cast<int>(std::bit_width(entries));
}

// --- the listing ---

ListingResult WriteListing(const DownloadTable& table, int64_t threshold, PackedDateBytes since,
                           DirIndex& index, const FreeMasks& masks, const ListingOutputs& outputs,
                           ProgressBar* bar) {
  ListingResult result;
  Text items;
  size_t n = table.names.size();
  for (size_t i = 0; i < n; ++i) {
    if (bar != nullptr) AdvanceProgressBar(*bar, i + 1, n);
    if (table.counts[i] < threshold) continue;
    static_assert(kEntryKeyLength == kFixedNameColumns);
    char fixed[kFixedNameColumns];
    WriteFixedFileName(table.names[i], fixed);
    const std::string_view key(fixed, kEntryKeyLength);
    if (FindInIndex(index, key) == 0) continue;
    auto bytes = EncodeTopTenRecord(MakeTopTenRecord(index.found, table.counts[i], since));
    std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WriteText(*outputs.topTen, record);
    if (outputs.secondTopTen != nullptr) WriteText(*outputs.secondTopTen, record);
    bool isFree = IsFreeFile(masks, key);
    if (isFree) ++result.free;
    ++result.listed;
    AppendListItem(items, isFree, table.names[i], table.counts[i]);
    if (items.size() > kItemLineLimit) {
      WriteTextLine(*outputs.list, ItemLineText(items));
      items.clear();
    }
  }
  if (!items.empty()) WriteTextLine(*outputs.list, ItemLineText(items));
  return result;
}

}  // namespace quorin
