// Code page 437 with CR LF line ends to UTF-8 with LF line ends.
#include "host_text.h"

#include "cp437.h"

namespace list_viewer {

namespace {

constexpr char kEndOfFile = 26;

}  // namespace

void ConvertHostText(HostTextConverter& converter, std::string_view chunk, std::string& out) {
  for (char byte : chunk) {
    if (converter.ended) return;
    bool afterCr = converter.skipLf;
    converter.skipLf = false;
    if (byte == '\n') {
      if (!afterCr) out += '\n';
    } else if (byte == '\r') {
      out += '\n';
      converter.skipLf = true;
    } else if (byte == '\t') {
      out += '\t';
    } else if (byte == kEndOfFile) {
      converter.ended = true;
    } else {
      out += platform::Cp437Glyph(static_cast<uint8_t>(byte));
    }
  }
}

}  // namespace list_viewer
