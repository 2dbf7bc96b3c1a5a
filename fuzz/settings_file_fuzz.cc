// A fuzzed KARDUN.CFG read the way every program reads it: each line, at
// most 255 characters, numbered from 1, handed to the handler that acts on
// the shared lines (colours, cursor, title bar) and reads the rest as
// numbers, texts and letters, until the handler's last line.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "settings.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

namespace {

struct Reading {
  CommonSettings common;
  int lastLine = 0;
  int seen = 0;
};

bool Handle(int lineNumber, const Text& line, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  Require(lineNumber == reading.seen + 1 && line.size() <= kMaxText);
  reading.seen = lineNumber;
  if (!HandleCommonSettingsLine(lineNumber, line, reading.common, "FUZZ")) {
    SettingsNumber(line);
    SettingsText(line, static_cast<size_t>(lineNumber % 80));
    SettingsLetter(line, 'Z');
  }
  return lineNumber >= reading.lastLine;
}

char scratch[] = "/tmp/quorin-fuzz-XXXXXX";

void RemoveScratchDirectory() {
  unlink((std::string(scratch) + "/" + kSettingsFileName).c_str());
  rmdir(scratch);
}

// The reader looks for KARDUN.CFG in the current directory: a directory
// of the harness's own, removed at exit.
bool EnterScratchDirectory() {
  if (!mkdtemp(scratch)) return false;
  atexit(RemoveScratchDirectory);
  return chdir(scratch) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool entered = EnterScratchDirectory();
  if (!entered) __builtin_trap();
  FuzzInput input{data, size};
  Reading reading;
  reading.lastLine = 1 + input.Byte();
  std::string_view bytes = input.Rest();
  FILE* file = fopen(kSettingsFileName, "wb");
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
    __builtin_trap();
  ReadSettingsFile("FUZZ", Handle, &reading);
  Require(reading.seen <= reading.lastLine);
  return 0;
}
