#include "caller_log.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorin {

Text NodeLogName(int node) {
  Text name = kCallerLogName;
  if (node > 0) {
    name += '.';
    name += std::to_string(node);
  }
  return name;
}

Text NodeBackupName(std::string_view prefix, int node) {
  Text name(prefix);
  name += kCallerLogName;
  if (node == 0) {
    name += ".BAK";
  } else {
    name += ".B";
    name += std::to_string(node);
  }
  return name;
}

namespace {

// Columns from..to (1-based, inclusive) of the line, as far as it reaches.
std::string_view Columns(std::string_view line, int from, int to) {
  if (from < 1) from = 1;
  if (to < from || static_cast<size_t>(from) > line.size()) return {};
  size_t start = static_cast<size_t>(from - 1);
  return line.substr(start, static_cast<size_t>(to - from + 1));
}

#if defined(__SSE2__)
// Bit i set where the byte at pair + i is first and the one after it is
// second: the 17 bytes from pair are read.
[[gnu::always_inline]] inline unsigned PairMask(const char* pair, __m128i first, __m128i second) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair + 1));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
}

// The pair positions of the size bytes (at least 17) from the first pair
// on, sixteen at a time: visit(base, keep) for each block of positions base
// to base + 15, whose 17 bytes lie in the size; the last block moved back to
// end there, with the positions visited already taken out of keep. Visit
// returns true to stop.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachPairBlock(size_t size, Visit&& visit) {
  const size_t lastBlock = size - 17;
  size_t at = 0;
  for (; at <= lastBlock; at += 16) {
    if (visit(at, ~0u)) return;
  }
  // 1 to 16 positions of the last block were visited already.
  const unsigned seen = static_cast<unsigned>(at - lastBlock);
  if (seen < 16) visit(lastBlock, ~0u << seen);
}
#endif

// The first occurrence of the pattern (npos when none), found through the
// pair of characters at the anchor: the patterns begin with blanks, and a
// search led by the first character would stop at every word of a line.
// Sixteen places are tested at once where SSE2 is at hand (loads never
// reach past the line; the last sixteen overlap the ones before), a byte at
// a time in a line too short for that; the lines are short, so this stays
// inline instead of a memchr call per search. The patterns are literals, so
// the comparison has a fixed length and is done inline; the search itself
// is inlined too, so that the pair to look for is a constant of each
// caller's, not loaded and spread out on every call.
template <size_t N>
[[gnu::always_inline]] inline size_t Find(std::string_view line, const char (&pattern)[N],
                                          size_t anchor = 0) {
  constexpr size_t size = N - 1;
  static_assert(size >= 2, "the search goes by a pair of characters");
  if (size > line.size()) return std::string_view::npos;
  if (anchor + 1 >= size) --anchor;  // the pair lies in the pattern
  const char* data = line.data();
  // Candidates for the pattern's start run to last (inclusive).
  const size_t last = line.size() - size;
#if defined(__SSE2__)
  if (line.size() >= anchor + 17) {
    const __m128i first = _mm_set1_epi8(pattern[anchor]);
    const __m128i second = _mm_set1_epi8(pattern[anchor + 1]);
    size_t found = std::string_view::npos;
    // Blocks of starts whose pairs lie in the line; a start past last would
    // run the pattern past the line's end, and so would every later one.
    ForEachPairBlock(line.size() - anchor, [&](size_t base, unsigned keep) {
      unsigned mask = PairMask(data + base + anchor, first, second) & keep;
      while (mask != 0) {
        const size_t start = base + static_cast<size_t>(__builtin_ctz(mask));
        if (start > last) return true;
        if (std::memcmp(data + start, pattern, size) == 0) {
          found = start;
          return true;
        }
        mask &= mask - 1;
      }
      return false;
    });
    return found;
  }
#endif
  for (size_t at = 0; at <= last; ++at) {
    if (data[at + anchor] == pattern[anchor] && data[at + anchor + 1] == pattern[anchor + 1] &&
        std::memcmp(data + at, pattern, size) == 0)
      return at;
  }
  return std::string_view::npos;
}

template <size_t N>
bool Contains(std::string_view line, const char (&pattern)[N], size_t anchor = 0) {
  return Find(line, pattern, anchor) != std::string_view::npos;
}

// The character classes of the library, looked up in a table: the fields of
// every logoff and door line are sifted by class.
struct ClassTable {
  uint8_t classes[256];
  ClassTable() {
    for (int c = 0; c < 256; ++c)
      classes[c] = static_cast<uint8_t>(CharClass(static_cast<uint8_t>(c)));
  }
};
const ClassTable kClassTable;

// The field without its trailing blanks, as TrimTrailing gives it.
std::string_view WithoutTrailingBlanks(std::string_view field) {
  size_t last = field.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1);
}

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') <= 9;
}

// The protocol index of every letter, built once.
struct ProtocolTable {
  int8_t index[256];
  constexpr ProtocolTable() : index() {
    for (auto& entry : index) entry = -1;
    for (int i = 0; i < kProtocolCount; ++i)
      index[static_cast<uint8_t>(kProtocolLetters[i])] = static_cast<int8_t>(i);
  }
};
constexpr ProtocolTable kProtocolTable;

constexpr char kStampMark[] = " @ ";
constexpr char kAnsiMark[] = " ANSI ";
constexpr std::string_view kMidnight = "00:00:00";

// The first stamp mark (npos when none) and whether the line holds the ANSI
// mark, in one pass: both marks end in a character and a blank, so one
// comparison with the blank serves both, and the line is read once for
// both, on to its end unless both turn up.
struct LogonMarks {
  size_t stamp;
  bool ansi;
};
LogonMarks FindLogonMarks(std::string_view line) {
  static_assert(kStampMark[2] == ' ' && kAnsiMark[5] == ' ', "both marks end in a blank");
#if defined(__SSE2__)
  if (line.size() >= 17) {
    const char* data = line.data();
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i stampPair = _mm_set1_epi8(kStampMark[1]);
    const __m128i ansiPair = _mm_set1_epi8(kAnsiMark[4]);
    LogonMarks marks = {std::string_view::npos, false};
    // Bit i stands for the pair at base + i; the stamp mark begins one
    // before its pair, the ANSI mark four before.
    ForEachPairBlock(line.size(), [&](size_t base, unsigned keep) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 1));
      const __m128i blankAfter = _mm_cmpeq_epi8(b, blank);
      if (marks.stamp == std::string_view::npos) {
        unsigned stamps = keep & static_cast<unsigned>(_mm_movemask_epi8(
                                     _mm_and_si128(_mm_cmpeq_epi8(a, stampPair), blankAfter)));
        for (; stamps != 0; stamps &= stamps - 1) {
          const size_t pair = base + static_cast<size_t>(__builtin_ctz(stamps));
          if (pair >= 1 && data[pair - 1] == kStampMark[0]) {
            marks.stamp = pair - 1;
            break;
          }
        }
      }
      if (!marks.ansi) {
        unsigned ansis = keep & static_cast<unsigned>(_mm_movemask_epi8(
                                    _mm_and_si128(_mm_cmpeq_epi8(a, ansiPair), blankAfter)));
        for (; ansis != 0; ansis &= ansis - 1) {
          const size_t pair = base + static_cast<size_t>(__builtin_ctz(ansis));
          if (pair >= 4 && std::memcmp(data + pair - 4, kAnsiMark, 4) == 0) {
            marks.ansi = true;
            break;
          }
        }
      }
      return marks.ansi && marks.stamp != std::string_view::npos;
    });
    return marks;
  }
#endif
  return {Find(line, kStampMark, 1), Find(line, kAnsiMark, 4) != std::string_view::npos};
}

// The length characters from index start, as far as the line has them, as
// Columns gives them; the fields after a stamp mark.
std::string_view FieldFrom(std::string_view line, size_t start, size_t length) {
  if (start >= line.size()) return {};
  return std::string_view(line.data() + start, std::min(length, line.size() - start));
}

// Up to 15 digits a decimal number is its digits over a power of ten, both
// exact in a double.
constexpr int kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The speed field of a logon line, the 6 characters from start (as far as
// the line has them), by the number rule up to its first comma.
int16_t ReadSpeedField(std::string_view line, size_t start) {
  std::string_view field = FieldFrom(line, start, 6);
  return static_cast<int16_t>(ReadWholeNumber(field.substr(0, field.find(','))).value);
}

// The same for the usual field, blanks and digits up to a comma or the
// field's end: where 8 bytes of the line follow start, the classes of the
// 6 characters are taken at once and the digits read as one word, without
// a branch per character; any other field goes to the rule.
int16_t ReadLogonSpeed(std::string_view line, size_t start) {
  constexpr unsigned kField = 6;
  constexpr uint64_t kZeros = 0x3030303030303030;
#if defined(__SSE2__)
  if (start < line.size() && line.size() - start >= 8) {
    uint64_t word;
    std::memcpy(&word, line.data() + start, 8);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line.data() + start));
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    constexpr unsigned kFieldBits = (1u << kField) - 1;
    const unsigned blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) &
        kFieldBits;
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(digit)) & kFieldBits;
    const unsigned commas =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
    // Leading blanks, then the run of digits after them.
    const unsigned lead = static_cast<unsigned>(__builtin_ctz(~blanks));
    const unsigned run = static_cast<unsigned>(__builtin_ctz(~(digits >> lead)));
    const unsigned after = lead + run;
    if (run > 0 && (after == kField || ((commas >> after) & 1) != 0)) {
      // The digits alone, the last one in the top byte, zeros before them;
      // then pairs, fours and eights of digits are put together.
      uint64_t value = (word ^ kZeros) & (((uint64_t{1} << (8 * run)) - 1) << (8 * lead));
      value <<= 8 * (8 - after);
      value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FF;
      value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFF;
      value = (value * 10000 + (value >> 32)) & 0xFFFFFFFF;
      return static_cast<int16_t>(static_cast<int32_t>(value));
    }
    return ReadSpeedField(line, start);
  }
#endif
  std::string_view field = FieldFrom(line, start, kField);
  const char* at = field.data();
  const char* end = at + field.size();
  while (at < end && *at == ' ') ++at;
  const char* digitsStart = at;
  int32_t value = 0;
  for (; at < end && IsDigit(*at); ++at) value = value * 10 + (*at - '0');
  if (at == digitsStart || (at < end && *at != ',')) return ReadSpeedField(line, start);
  return static_cast<int16_t>(value);
}

}  // namespace

WholeNumber ReadWholeNumber(std::string_view text) {
  // Leading blanks and plain digits, the usual field, read directly; up to
  // nine digits always fit.
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end && *at == ' ') ++at;
  if (at < end && end - at <= 9) {
    int32_t digits = 0;
    for (; at < end && IsDigit(*at); ++at) digits = digits * 10 + (*at - '0');
    if (at == end) return {digits, true};
  }
  int64_t value = 0;
  if (!ParseWholeNumber(text, value) || value < INT32_MIN || value > INT32_MAX) return {0, false};
  return {static_cast<int32_t>(value), true};
}

RealNumber ReadRealNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view number = text.substr(i);
  // One pass checks the form and gathers the first digits; when they are
  // all, the division rounds as the full conversion does.
  int64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      if (digits < kExactDigits) mantissa = mantissa * 10 + (c - '0');
      ++digits;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return {0, false};
    }
  }
  if (digits == 0) return {0, false};
  if (digits <= kExactDigits) {
    double result = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    return {negative ? -result : result, true};
  }
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  if (error != std::errc() || end != number.data() + number.size()) return {0, false};
  return {negative ? -value : value, true};
}

bool HasAnsiMarker(std::string_view line) {
  return Contains(line, kAnsiMark, 4);
}

int LogonStampColumn(std::string_view line) {
  size_t found = Find(line, kStampMark, 1);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

std::optional<LogonFields> ParseLogonLine(std::string_view line) {
  const LogonMarks marks = FindLogonMarks(line);
  const size_t found = marks.stamp;
  if (found == std::string_view::npos) return std::nullopt;
  LogonFields fields;
  // The 8 columns before the mark, as far as the line has them.
  size_t dateLength = found < 8 ? found : 8;
  if (dateLength > 0)
    fields.logonDate = std::string_view(line.data() + found - dateLength, dateLength);
  fields.logonTime = FieldFrom(line, found + 3, 8);
  if (fields.logonTime == "24:00:00") fields.logonTime = kMidnight;
  // The speed field up to its first comma. The classes compare the 16-bit
  // pattern of the speed; the number rule skips the leading blanks. Blanks
  // and digits up to the comma or the field's end, the usual field, are read
  // at once; anything else goes to the full rule.
  fields.speed = ReadLogonSpeed(line, found + 12);
  fields.ansi = marks.ansi;
  return fields;
}

std::optional<std::string_view> ParseLogoffTime(std::string_view line) {
  size_t found = Find(line, kStampMark, 1);
  if (found == std::string_view::npos) return std::nullopt;
  return FieldFrom(line, found + 3, 8);
}

int64_t MessagingUnits(std::string_view line) {
  // Anchored at the "i": the colons of a logoff time come before the mark.
  size_t found = Find(line, "ging:", 1);
  if (found == std::string_view::npos) return 0;
  // The 8 characters after it without blanks and letters, read as
  // ReadRealNumber reads them, in the same pass: a sign only first, digits
  // with at most one point.
  // Digits, blanks and the point, the usual characters, are tested first.
  int64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false, negative = false, first = true;
  const char* at = line.data() + found + 5;
  const char* end = at + std::min<size_t>(8, line.size() - (found + 5));
  for (; at < end; ++at) {
    char c = *at;
    if (IsDigit(c)) {
      mantissa = mantissa * 10 + (c - '0');
      ++digits;
      decimals += point;
    } else if (c == ' ') {
      continue;
    } else if (c == '.' && !point) {
      point = true;
    } else if (kClassTable.classes[static_cast<uint8_t>(c)] & kClassLetter) {
      continue;
    } else if (first && (c == '+' || c == '-')) {
      negative = c == '-';
    } else {
      return 0;
    }
    first = false;
  }
  if (digits == 0 || negative || mantissa == 0) return 0;
  // Eight characters hold at most seven decimals, so the units are whole.
  for (; decimals < kMessagingDecimals; ++decimals) mantissa *= 10;
  return mantissa;
}

std::optional<std::string_view> ReadDownloadFileName(std::string_view line) {
  constexpr size_t kNameStart = 5;  // column 6
  if (line.size() <= kNameStart) return std::nullopt;
  size_t blank = std::string_view::npos;
#if defined(__SSE2__)
  // The name's blank is usually in the sixteen characters from its start,
  // tested at once without a call.
  constexpr size_t kBlock = 16;
  if (line.size() - kNameStart >= kBlock) {
    const __m128i name =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + kNameStart));
    unsigned blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(name, _mm_set1_epi8(' '))));
    blank = blanks != 0 ? kNameStart + static_cast<size_t>(__builtin_ctz(blanks))
                        : line.find(' ', kNameStart + kBlock);
  } else {
    blank = line.find(' ', kNameStart);
  }
#else
  blank = line.find(' ', kNameStart);
#endif
  if (blank == std::string_view::npos) return std::nullopt;
  return line.substr(kNameStart, blank - kNameStart).substr(0, kMaxFileName);
}

std::optional<char> ReadProtocolLetter(std::string_view line) {
  size_t found = Find(line, "g ");
  if (found == std::string_view::npos || found + 2 >= line.size()) return std::nullopt;
  return line[found + 2];
}

int ProtocolIndex(char letter) {
  return kProtocolTable.index[static_cast<uint8_t>(letter)];
}

std::optional<int32_t> ReadMessageCount(std::string_view line) {
  if (!Contains(line, "QMU")) return 1;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return ReadWholeNumber(line.substr(colon + 1)).value;
}

std::optional<int> ReadDoorNumber(std::string_view line) {
  // Without blanks, punctuation and letters the field keeps digits, control
  // and high characters; it reads as a number when it is digits alone, at
  // least one: the digits are taken in the same pass.
  constexpr int kDropped = kClassSpace | kClassPunctuation | kClassLetter;
  int door = 0;
  bool digits = false;
  for (char c : Columns(line, 21, 23)) {
    const uint8_t charClass = kClassTable.classes[static_cast<uint8_t>(c)];
    if (charClass & kClassDigit) {
      door = door * 10 + (c - '0');
      digits = true;
    } else if (!(charClass & kDropped)) {
      return std::nullopt;
    }
  }
  if (!digits || door < 1 || door > 255) return std::nullopt;
  return door;
}

std::optional<int> ReadBulletinNumber(std::string_view line) {
  std::string_view field = Columns(line, 17, 18);
  // Two digits, the usual field, directly; anything else by the full rule.
  if (field.size() == 2 && IsDigit(field[0]) && IsDigit(field[1])) {
    int bulletin = (field[0] - '0') * 10 + (field[1] - '0');
    if (bulletin == 0) return std::nullopt;
    return bulletin;
  }
  RealNumber number = ReadRealNumber(WithoutTrailingBlanks(field));
  if (!number.ok || !(number.value >= 1 && number.value < 100)) return std::nullopt;
  return static_cast<int>(number.value);
}

WholeNumber ReadRejectedSpeed(std::string_view line) {
  return ReadWholeNumber(WithoutTrailingBlanks(Columns(line, 6, 9)));
}

}  // namespace quorin
