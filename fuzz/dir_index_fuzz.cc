// Lookups by halving in a fuzzed DIR.IND: in any file a record found has
// the key looked for and lies inside the file, the reads stay about log2 of
// the records, and the lookup ends at the record the plain halving ends
// at; in the same records sorted, every record's key is found.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dir_index_halving_for_test.h"
#include "fuzz_input.h"
#include "listing.h"
#include "popularity_files.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;
using quorin_test_dir_index::HalvingEnd;
using quorin_test_dir_index::KeyOf;
using quorin_test_dir_index::PlainHalving;

namespace {

struct IndexFile {
  int fd;
  std::string path;
};

IndexFile MakeIndexFile(const char* name) {
  int fd = memfd_create(name, 0);
  return {fd, "/proc/self/fd/" + std::to_string(fd)};
}

void Fill(const IndexFile& file, std::string_view bytes) {
  if (ftruncate(file.fd, 0) != 0) __builtin_trap();
  if (pwrite(file.fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    __builtin_trap();
}

// Looks the key up and checks what a lookup promises in any file, and that
// it ends where the plain halving ends.
uint64_t Lookup(DirIndex& index, std::string_view records, std::string_view key) {
  uint64_t readsBefore = index.reads;
  uint64_t number = FindInIndex(index, key);
  Require(index.reads - readsBefore <= 64);
  const HalvingEnd plain = PlainHalving(records, key);
  Require(plain.found == number);
  if (plain.probed != 0)
    Require(std::string_view(index.found.key, kEntryKeyLength) == KeyOf(records, plain.probed));
  if (number != 0) {
    Require(number <= index.records);
    Require(KeyOf(records, number) == key);
    Require(std::string_view(index.found.key, kEntryKeyLength) == key);
  }
  return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IndexFile anyOrder = MakeIndexFile("fuzz-dir-index");
  static IndexFile sorted = MakeIndexFile("fuzz-dir-index-sorted");
  FuzzInput input{data, size};
  int keyCount = input.Byte() % 8;
  std::vector<std::string> keys;
  for (int i = 0; i < keyCount; ++i) {
    std::string key(input.Take());
    key.resize(kEntryKeyLength, ' ');
    keys.push_back(key);
  }
  std::string_view bytes = input.Rest();
  std::string_view whole = bytes.substr(0, bytes.size() - bytes.size() % kDirIndexRecordSize);
  uint64_t records = whole.size() / kDirIndexRecordSize;

  // Any bytes, a tail shorter than a record included.
  Fill(anyOrder, bytes);
  DirIndex index;
  OpenDirIndex(index, anyOrder.path);
  Require(index.records == records);
  for (const auto& key : keys) Lookup(index, whole, key);
  if (records > 0) {
    Lookup(index, whole, KeyOf(whole, 1));
    Lookup(index, whole, KeyOf(whole, records));
  }

  // The same records in key order: each one's key is found.
  std::vector<std::string> ordered;
  for (uint64_t n = 1; n <= records; ++n)
    ordered.emplace_back(whole.substr((n - 1) * kDirIndexRecordSize, kDirIndexRecordSize));
  std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return CompareEntryKeys(std::string_view(a).substr(0, kEntryKeyLength),
                            std::string_view(b).substr(0, kEntryKeyLength)) < 0;
  });
  std::string sortedBytes;
  for (const auto& record : ordered) sortedBytes += record;
  Fill(sorted, sortedBytes);
  DirIndex sortedIndex;
  OpenDirIndex(sortedIndex, sorted.path);
  for (uint64_t n = 1; n <= records; ++n) {
    Require(Lookup(sortedIndex, sortedBytes, KeyOf(sortedBytes, n)) != 0);
  }
  for (const auto& key : keys) {
    bool present = false;
    for (uint64_t n = 1; n <= records && !present; ++n) present = KeyOf(sortedBytes, n) == key;
    Require((Lookup(sortedIndex, sortedBytes, key) != 0) == present);
  }
  return 0;
}
