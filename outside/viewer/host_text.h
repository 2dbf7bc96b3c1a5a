// The host's text (code page 437, CR LF line ends, byte 26 ending the file)
// turned into UTF-8 with plain line ends for a Unix pager, chunk by chunk.
#pragma once

#include <string>
#include <string_view>

namespace list_viewer {

struct HostTextConverter {
  bool skipLf = false;  // the last byte was a CR: an LF right after it goes
  bool ended = false;   // byte 26 was met: the rest is not text
};

// Appends the UTF-8 text of the chunk. A line ends at CR, and an LF right
// after it is dropped, as the host reads its files; a lone LF and a tab stay;
// every other byte (control bytes too) becomes its code page 437 glyph, so
// no byte of the file reaches the terminal as a control sequence.
void ConvertHostText(HostTextConverter& converter, std::string_view chunk, std::string& out);

}  // namespace list_viewer
