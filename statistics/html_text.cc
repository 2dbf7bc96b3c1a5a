/*
 * Prepares text and numbers for the HTML report. The number functions reuse the fixed-width report
 * fields and trim their padding, so rounding matches the text report.
 */
#include "html_text.h"

#include "cp437.h"
#include "format.h"
#include "report_format.h"

namespace quorin {

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Works byte by byte: in UTF-8 the bytes of a multi-byte character are all above 127 and cannot
  // match a case.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HostTextHtml(std::string_view cp437) {
  std::string utf8;
  platform::Cp437ToUtf8(cp437, utf8);
  return HtmlEscape(utf8);
}

std::string FullCount(int64_t count) {
  return TrimLeading(FormatCount(count, 0));
}

std::string PercentText(Quotient ratio) {
  return TrimLeading(PercentField(ratio));
}

std::string OneDecimalText(Quotient value) {
  return TrimLeading(AverageField(value, 20));
}

}  // namespace quorin
