// Code page 437, the PC console's character set: each byte's glyph in UTF-8
// (the graphic glyphs for 0x01-0x1F and 0x7F too), and the way back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 text of the byte's glyph; byte 0 gives a blank.
const char* Cp437Glyph(uint8_t byte);
// Appends the UTF-8 text of every byte.
void Cp437ToUtf8(std::string_view bytes, std::string& out);
// Converts UTF-8 text to code page 437. False (out unspecified) when the text
// is not valid UTF-8 or holds a character the code page does not have.
// Characters below U+0080 map to themselves.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

}  // namespace platform
