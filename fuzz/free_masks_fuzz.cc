// A fuzzed free-file mask list read from its file, then fuzzed entry keys
// tested against it: at most 100 masks, each in the 12 fixed columns, and a
// key is free exactly when one of the masks matches it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "frame.h"
#include "fuzz_input.h"
#include "listing.h"
#include "popularity_files.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

namespace {

char scratch[] = "/tmp/quorin-fuzz-XXXXXX";

void RemoveScratchDirectory() {
  unlink((std::string(scratch) + "/FREEFILE.LST").c_str());
  rmdir(scratch);
}

// The list lives in a directory of the harness's own, removed at exit.
std::string MaskListPath() {
  if (!mkdtemp(scratch)) __builtin_trap();
  atexit(RemoveScratchDirectory);
  return std::string(scratch) + "/FREEFILE.LST";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = MaskListPath();
  static FreeMasks* masks = new FreeMasks;
  FuzzInput input{data, size};
  std::string_view name = input.Take();
  std::string_view list = input.Rest();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file || fwrite(list.data(), 1, list.size(), file) != list.size() || fclose(file) != 0)
    __builtin_trap();

  ReadFreeMasks(path, *masks);
  Require(masks->count >= 0 && masks->count <= kMaxFreeMasks);
  for (int i = 0; i < masks->count; ++i) {
    Require(masks->masks[static_cast<size_t>(i)].size() == kEntryKeyLength);
  }
  for (const Text& key : {FixedFileName(name), EntryKey(name)}) {
    bool any = false;
    for (int i = 0; i < masks->count && !any; ++i) {
      any = FixedNameMatches(key, masks->masks[static_cast<size_t>(i)]);
    }
    Require(IsFreeFile(*masks, key) == any);
  }
  return 0;
}
