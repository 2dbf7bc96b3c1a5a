// The fuzz input cut into the texts and numbers a harness hands to the code
// under test: each text is preceded by one length byte, the last one takes
// whatever is left, so every byte value can stand in every text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorin::fuzz {

struct FuzzInput {
  const uint8_t* data;
  size_t size;

  // The next text: as many bytes as the next byte says (or as remain).
  std::string_view Take() {
    if (size == 0) return {};
    size_t length = data[0];
    ++data;
    --size;
    if (length > size) length = size;
    std::string_view text(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return text;
  }

  // The next byte, 0 when none is left.
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }

  // The next 8 bytes as a double (zero bytes when fewer remain).
  double Real() {
    uint8_t bytes[sizeof(double)] = {};
    size_t n = size < sizeof bytes ? size : sizeof bytes;
    std::memcpy(bytes, data, n);
    data += n;
    size -= n;
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // The rest of the input.
  std::string_view Rest() {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    data += size;
    size = 0;
    return text;
  }
};

// Every line of the text as the host's reader gives it: a line ends at CR
// and one LF after it is skipped, byte 26 ends the text, only the first 255
// characters of a line are kept (or as many as limit says).
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit, size_t limit = 255) {
  size_t stop = text.find('\x1a');
  if (stop != std::string_view::npos) text = text.substr(0, stop);
  while (!text.empty()) {
    size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    visit(line.substr(0, limit));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  }
}

// Every raw line of the text, as a program that writes the text back reads
// it: each line whole and with its own end (a CR and the one LF after it, if
// any), byte 26 an ordinary byte, a last line without an end as it stands.
template <typename Visit>
void ForEachRawLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    size_t end = text.find('\r');
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      end += end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    }
    visit(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// Stops the run so libFuzzer reports the input when a promise is broken.
inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace quorin::fuzz
