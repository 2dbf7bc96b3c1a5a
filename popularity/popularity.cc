#include "popularity.h"

#include <algorithm>
#include <bit>
#include <numeric>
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

}  // namespace

// --- the command-line parameter ---

SolbraneParameter SplitParameter(std::string_view parameter) {
  SolbraneParameter result;
  result.node = SettingsNumber(Field(parameter, 1));
  result.logPath = Cut(Field(parameter, 2), kPathWidth);
  result.outputPrefix = Cut(Field(parameter, 3), kPathWidth);
  result.systemName = Cut(Field(parameter, 4), kSystemNameWidth);
  std::replace(result.systemName.begin(), result.systemName.end(), kTitleBlankCode, ' ');
  result.foreground = SettingsNumber(Cut(Field(parameter, 5), kColourWidth));
  result.background = SettingsNumber(Cut(Field(parameter, 6), kColourWidth));
  int64_t threshold = 0;
  if (ParseWholeNumber(Field(parameter, 7), threshold)) result.threshold = threshold;
  return result;
}

Text SolbraneLabel(const SolbraneParameter& parameter) {
  return parameter.systemName + " is Running " + Text(kSolbraneName);
}

// --- the download table ---

void ReserveDownloadTable(DownloadTable& table) {
  table.names.clear();
  table.counts.clear();
  table.slots.clear();
  table.names.reserve(kMaxDownloadNames);
  table.counts.reserve(kMaxDownloadNames);
  table.slots.reserve(kMaxDownloadNames);
}

size_t AddDownloadName(DownloadTable& table, std::string_view name, int32_t count) {
  size_t slot = table.names.size();
  table.slots.emplace(Text(name), slot);
  table.names.emplace_back(name);
  table.counts.push_back(count);
  return slot;
}

size_t CountDownloadAt(DownloadTable& table, std::string_view name) {
  auto found = table.slots.find(name);
  if (found != table.slots.end()) {
    ++table.counts[found->second];
    return found->second;
  }
  if (table.names.size() >= kMaxDownloadNames) return kNoDownloadSlot;
  return AddDownloadName(table, name, 1);
}

bool CountDownload(DownloadTable& table, std::string_view name) {
  return CountDownloadAt(table, name) != kNoDownloadSlot;
}

ScanResult ScanTransferLog(TextReader& log, uint64_t logSize, DownloadTable& table,
                           ProgressBar* bar, const ScanPlan& plan) {
  ReserveDownloadTable(table);
  TransferScanState state;
  if (plan.threads <= 1) {
    // One chunk of the whole log, merged into the empty table.
    TransferChunk chunk;
    chunk.keepOrder = false;
    std::string line;
    while (!chunk.full && ReadTextLine(log, line)) {
      ScanTransferChunkLine(chunk, line);
      if (bar != nullptr && chunk.lines % kScanBarLines == 0)
        AdvanceProgressBar(*bar, chunk.bytes, logSize);
    }
    MergeTransferChunk(state, table, chunk);
    return state.result;
  }
  // Chunks counted by several threads, merged here in file order up to the
  // first download of a name without room.
  ScanTextLines<TransferChunk>(
      log, plan, kScanBarLines, ScanTransferChunkLine,
      [&](const TransferChunk& chunk) { return MergeTransferChunk(state, table, chunk); },
      [&](uint64_t done) {
        if (bar != nullptr) AdvanceProgressBar(*bar, done, logSize);
      });
  return state.result;
}

// --- the order of the list ---

void SortDownloads(DownloadTable& table) {
  std::vector<size_t> order(table.names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&table](size_t a, size_t b) {
    if (table.counts[a] != table.counts[b]) return table.counts[a] > table.counts[b];
    return table.names[a] < table.names[b];
  });
  std::vector<Text> names;
  std::vector<int32_t> counts;
  names.reserve(kMaxDownloadNames);
  counts.reserve(kMaxDownloadNames);
  for (size_t slot : order) {
    names.push_back(std::move(table.names[slot]));
    counts.push_back(table.counts[slot]);
  }
  table.names = std::move(names);
  table.counts = std::move(counts);
  table.slots.clear();
}

int SortBlockCount(size_t entries) {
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
    Text key = FixedFileName(table.names[i]);
    if (FindInIndex(index, key) == 0) continue;
    auto bytes = EncodeTopTenRecord(MakeTopTenRecord(index.found, table.counts[i], since));
    std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WriteText(*outputs.topTen, record);
    if (outputs.secondTopTen != nullptr) WriteText(*outputs.secondTopTen, record);
    bool isFree = IsFreeFile(masks, key);
    if (isFree) ++result.free;
    ++result.listed;
    items += ListItem(isFree, table.names[i], table.counts[i]);
    if (items.size() > kItemLineLimit) {
      WriteTextLine(*outputs.list, ItemLineText(items));
      items.clear();
    }
  }
  if (!items.empty()) WriteTextLine(*outputs.list, ItemLineText(items));
  return result;
}

}  // namespace quorin
