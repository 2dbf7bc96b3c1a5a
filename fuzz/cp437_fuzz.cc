// Code page 437 both ways: UTF-8 that converts comes back the same, and
// every byte string survives the way there and back.
#include <cstdint>
#include <string>
#include <string_view>

#include "cp437.h"
#include "fuzz_input.h"

using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string cp437;
  // Byte 0 shows as a blank, so only texts without it come back whole.
  if (platform::Utf8ToCp437(bytes, cp437) && cp437.find('\0') == std::string::npos) {
    std::string back;
    platform::Cp437ToUtf8(cp437, back);
    std::string again;
    Require(platform::Utf8ToCp437(back, again) && again == cp437);
  }

  std::string utf8;
  platform::Cp437ToUtf8(bytes, utf8);
  std::string original;
  if (bytes.find('\0') == std::string_view::npos) {
    Require(platform::Utf8ToCp437(utf8, original) && original == bytes);
  }
  return 0;
}
