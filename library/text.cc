// Short-text operations: every result is cut to 255 characters.
#include "text.h"

#include <limits>

namespace quorin {

namespace {

bool IsAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsAsciiLower(char c) {
  return c >= 'a' && c <= 'z';
}

// Index (from 0) of the pattern at or after from; npos when absent. An empty
// pattern is never found.
size_t FindFrom(std::string_view text, std::string_view pattern, size_t from) {
  // Without the first test, find would report an empty pattern at from itself, and callers that
  // step on by the pattern's length would stand still.
  if (pattern.empty() || from > text.size()) return std::string_view::npos;
  return text.find(pattern, from);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Text Cut(std::string_view text, size_t n) {
  return Text(text.substr(0, n));
}

Text Replicate(int count, std::string_view text) {
  Text result;
  if (text.empty()) return result;
  // Stopping at 255 characters bounds the work for a huge count. The last copy may overshoot: 128
  // copies of "ab" make 256 characters, and the cut leaves 255.
  for (int i = 0; i < count && result.size() < kMaxText; ++i) result.append(text);
  return Cut(result);
}

Text LeftStr(std::string_view text, int n) {
  if (n <= 0) return Text();
  return Cut(text.substr(0, static_cast<size_t>(n)));
}

Text RightStr(std::string_view text, int n) {
  if (n <= 0) return Text();
  // The size is compared first because the subtraction below is unsigned and would wrap for an n
  // above the text's length.
  if (static_cast<size_t>(n) >= text.size()) return Cut(text);
  return Cut(text.substr(text.size() - static_cast<size_t>(n)));
}

// The result counts from the start of the text, not from start: "B" in "ABAB" from 3 searches from
// index 2, finds index 3 and returns 4. A start below 1 counts as 1.
int PosFrom(int start, std::string_view pattern, std::string_view text) {
  size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
  if (from >= text.size()) return 0;
  size_t found = FindFrom(text, pattern, from);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

// Walks from delimiter to delimiter while n counts down to the wanted field. For field 3 of
// "A/B//C", start goes 0, 2, 4, and the delimiter at 4 ends the field at once, so it is empty. An
// absent field gives the same empty text.
Text ExtractField(std::string_view text, std::string_view delimiter, int n) {
  if (n < 1 || delimiter.empty()) return Text();
  size_t start = 0;
  for (;;) {
    size_t found = FindFrom(text, delimiter, start);
    // This is tested before the missing delimiter, because the last field ends with the text.
    if (n == 1) {
      size_t end = found == std::string_view::npos ? text.size() : found;
      return Cut(text.substr(start, end - start));
    }
    if (found == std::string_view::npos) return Text();
    start = found + delimiter.size();
    --n;
  }
}

Text TrimLeading(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Cut(text.substr(first));
}

Text TrimTrailing(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? Text() : Cut(text.substr(0, last + 1));
}

Text PadLeft(std::string_view text, int width) {
  return PadLeftWith(text, ' ', width);
}

Text PadLeftWith(std::string_view text, char fill, int width) {
  // A width of 0 or less must be caught before the cast, which would turn a negative one into a
  // huge size.
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return Cut(text);
  Text result(static_cast<size_t>(width) - text.size(), fill);
  result.append(text);
  // The fill stands in front, so with a width above 255 the cut takes characters from the end of
  // the text itself.
  return Cut(result);
}

char UpperChar(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerChar(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

Text UpperCase(std::string_view text) {
  Text result = Cut(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

Text LowerCase(std::string_view text) {
  Text result = Cut(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

int CharClass(uint8_t character) {
  char c = static_cast<char>(character);
  // Bytes from 128 go first, since c may be negative where char is signed. What falls through all
  // the tests is the rest of 33 to 126.
  if (character >= 128) return kClassHigh;
  if (character < 32 || character == 127) return kClassControl;
  if (character == ' ') return kClassSpace;
  if (IsAsciiUpper(c) || IsAsciiLower(c)) return kClassLetter;
  if (c >= '0' && c <= '9') return kClassDigit;
  return kClassPunctuation;
}

// The mask may combine several classes; a mask of 0 matches nothing.
int FindCharOfClass(int classMask, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (CharClass(static_cast<uint8_t>(text[i])) & classMask) return static_cast<int>(i + 1);
  }
  return 0;
}

Text DeleteCharsOfClass(int classMask, std::string_view text) {
  Text result;
  for (char c : text) {
    if (!(CharClass(static_cast<uint8_t>(c)) & classMask)) result.push_back(c);
  }
  return Cut(result);
}

Text ReplaceAll(std::string_view pattern, std::string_view replacement, std::string_view text) {
  if (pattern.empty()) return Cut(text);
  Text result;
  size_t from = 0;
  // Replacements are copied, never scanned again.
  while (result.size() < kMaxText) {
    size_t found = FindFrom(text, pattern, from);
    if (found == std::string_view::npos) {
      result.append(text.substr(from));
      break;
    }
    result.append(text.substr(from, found - from));
    result.append(replacement);
    // Stepping over the whole match keeps matches from overlapping and moves from on even when the
    // replacement is empty, so the loop ends. "aa" to "b" in "aaaaa" gives "bba".
    from = found + pattern.size();
  }
  return Cut(result);
}

Text CollapseRepeats(std::string_view pattern, std::string_view text) {
  // The whole text is taken here and cut only at the end, so a long text is collapsed before its
  // length is limited.
  Text result(text);
  if (pattern.empty()) return Cut(result);
  Text pair = Text(pattern) + Text(pattern);
  size_t from = 0;
  for (;;) {
    size_t found = result.find(pair, from);
    if (found == Text::npos) break;
    // One copy of the pair goes and the other stays to meet the next: "abababx" becomes "ababx",
    // then "abx".
    result.erase(found, pattern.size());
    // Everything up to found + one pattern is unchanged, so the next first
    // pair cannot start earlier than one pattern's length before found.
    from = found + 1 > pattern.size() ? found + 1 - pattern.size() : 0;
  }
  return Cut(result);
}

size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  return i;
}

bool ParseWholeNumber(std::string_view text, int64_t& value) {
  bool negative = false;
  size_t i = SkipBlanksAndSign(text, negative);
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // At least one digit must follow, so "", "-" and "$" fail here.
  if (i >= text.size()) return false;
  // The magnitude is gathered as a negative number so that the most negative
  // value still fits.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = base == 16 ? HexDigitValue(text[i])
                           : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    // Checks before multiplying, so the next line cannot overflow. At -922337203685477580 a
    // decimal 8 still fits and gives the minimum, while a 9 raises the limit to
    // -922337203685477579 and fails.
    if (magnitude < (kMin + digit) / base) return false;
    magnitude = magnitude * base - digit;
  }
  // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a minus
  // sign.
  if (!negative && magnitude == kMin) return false;
  value = negative ? magnitude : -magnitude;
  return true;
}

}  // namespace quorin
