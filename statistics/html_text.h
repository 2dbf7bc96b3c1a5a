// Text for the HTML report: escaping, the host's code page 437 bytes as
// their glyphs, and the numbers as a reader expects them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report_format.h"

namespace quorin {

// UTF-8 text with &, <, > and both quotes written as character references,
// fit for element content, attribute values and SVG alike.
std::string HtmlEscape(std::string_view utf8);
// Bytes from the host's files: every byte as its code page 437 glyph (the
// graphic glyphs for the control codes 1-31 too), then escaped.
std::string HostTextHtml(std::string_view cp437);

// A count in full with thousands separators: "12,345".
std::string FullCount(int64_t count);
// A ratio as a percent with one decimal: "23.5%"; "<0.1%" for a small share.
std::string PercentText(Quotient ratio);
// A value with one decimal: "7.8"; "<0.1" for a small positive value.
std::string OneDecimalText(Quotient value);

}  // namespace quorin
