// The tidying of upload entries from the lines of a fuzzed upload listing,
// as the merger reads them: an entry line starts an entry, a line starting
// with a blank adds a description.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "tidy.h"

using namespace quorin;
using quorin::fuzz::Require;

namespace {

void Written(std::string_view line, void* context) {
  Require(line.size() <= kMaxText);
  ++*static_cast<size_t*>(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static EntryBuffer* entry = new EntryBuffer;
  *entry = EntryBuffer();
  size_t written = 0;
  quorin::fuzz::ForEachLine(bytes, [&](std::string_view line) {
    if (line.empty()) return;
    if (line[0] == ' ') {
      AddDescriptionLine(*entry, line, Written, &written);
      return;
    }
    FlushEntry(*entry, Written, &written);
    StartEntry(*entry, line);
  });
  FlushEntry(*entry, Written, &written);
  Require(entry->count == 0 && entry->carry.empty());
  return 0;
}
