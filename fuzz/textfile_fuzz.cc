// The text reader on a fuzzed file with small buffers: every way of reading
// a line must give the lines a plain split of the bytes gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "textfile.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int file = memfd_create("fuzz-text", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(file);
  FuzzInput input{data, size};
  size_t bufferSize = 1 + input.Byte() % 16;
  uint8_t ways = input.Byte();
  std::string_view bytes = input.Rest();

  if (ftruncate(file, 0) != 0) __builtin_trap();
  if (pwrite(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    __builtin_trap();

  // The lines of the file, each whole (not cut to 255).
  std::vector<std::string> expected;
  quorin::fuzz::ForEachLine(
      bytes, [&](std::string_view line) { expected.emplace_back(line); }, std::string_view::npos);
  TextReader reader;
  Require(OpenTextReader(reader, path, bufferSize));
  size_t count = 0;
  for (;; ++count) {
    int way = (ways >> (2 * (count % 4))) & 3;
    std::string line;
    bool got;
    if (way == 0) {
      got = ReadTextLine(reader, line);
      if (got) Require(count < expected.size() && line == expected[count].substr(0, kMaxText));
    } else if (way == 1) {
      got = ReadWholeTextLine(reader, line);
      if (got) Require(count < expected.size() && line == expected[count]);
    } else {
      std::string_view view;
      got = ReadTextLineView(reader, view);
      if (got) Require(count < expected.size() && view == expected[count].substr(0, kMaxText));
    }
    if (!got) break;
  }
  Require(count == expected.size());
  Require(reader.lines == count);
  Require(TextReaderAtEnd(reader));
  CloseTextReader(reader);
  return 0;
}
