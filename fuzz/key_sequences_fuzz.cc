// The decoder of the terminal's escape sequences on fuzzed bytes, fed the
// way the keyboard reads them: one byte more at a time until complete.
#include <cstdint>
#include <string_view>

#include "key_sequences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t n = 1; n <= bytes.size(); ++n) {
    std::string_view sequence = bytes.substr(0, n);
    if (platform::detail::SequenceComplete(sequence)) {
      platform::detail::ScanCodeOfSequence(sequence);
      break;
    }
  }
  platform::detail::ScanCodeOfSequence(bytes);
  return 0;
}
