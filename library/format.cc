// Numbers merged into picture masks, dates and times read and written
// through pictures, and the ready-made texts built on them.
#include "format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "system.h"

namespace quorin {

char PictureCurrencyChar = '$';
bool SwapDecimalMarks = false;
char DateSlashChar = '/';

namespace {

bool IsPictureChar(char c) {
  return std::string_view("#@*$-+,.").find(c) != std::string_view::npos;
}

bool IsDigitPlace(char c) {
  return std::string_view("#@*$").find(c) != std::string_view::npos;
}
bool IsSeparator(char c) {
  return c == ',' || c == '.';
}

char SignMark(char place, bool negative) {
  if (negative) return '-';
  return place == '+' ? '+' : ' ';
}

char ShownSeparator(char c) {
  if (!SwapDecimalMarks) return c;
  return c == ',' ? '.' : ',';
}

// The absolute value as decimal digits with the given number of decimals,
// rounded at the last place with halves away from zero. The rounding works
// on the value's 15 significant digits, so 0.15 rounds up as written. Empty
// when the value has more integer digits than any field can hold.
Text DecimalText(double value, int decimals) {
  if (!std::isfinite(value)) return Text();
  constexpr int kSignificant = std::numeric_limits<double>::digits10;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificant - 1, value);
  Text digits;
  int exponent = 0;
  for (const char* p = buffer; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits.push_back(*p);
    } else if (*p == 'e') {
      exponent = std::atoi(p + 1);
      break;
    }
  }
  if (exponent >= static_cast<int>(kMaxText)) return Text();
  // digits holds d1 d2 .. d15 meaning d1.d2d3.. x 10^exponent; integerCount
  // of them stand before the decimal point.
  int integerCount = exponent + 1;
  int keep = integerCount + decimals;
  if (keep < 0) {
    // Too small to reach the last place: zero.
    digits.clear();
    integerCount = -decimals;
  } else if (keep < static_cast<int>(digits.size())) {
    bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (roundUp) {
      int i = keep - 1;
      for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
        digits[static_cast<size_t>(i)] = '0';
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++integerCount;
        ++keep;
      }
    }
  } else {
    digits.append(static_cast<size_t>(keep) - digits.size(), '0');
  }
  // Now digits holds exactly keep digits, integerCount of them before the point.
  if (integerCount < 1) {
    digits.insert(0, static_cast<size_t>(1 - integerCount), '0');
    integerCount = 1;
  }
  Text text = digits.substr(0, static_cast<size_t>(integerCount));
  size_t firstNonZero = text.find_first_not_of('0');
  text.erase(0, firstNonZero == Text::npos ? text.size() - 1 : firstNonZero);
  if (decimals > 0) {
    text.push_back('.');
    text.append(digits.substr(static_cast<size_t>(integerCount)));
  }
  return text;
}

struct NumberField {
  size_t start = 0, end = 0;  // [start, end) in the mask
  char filler = ' ';
  bool currency = false;
  bool floatingMinus = true;
  size_t decimalPos = Text::npos;  // index in the mask; npos: none
};

// The field's characters when the number does not fit: every digit place a
// star, the sign places by the sign.
void FillOverflow(Text& result, const NumberField& field, bool negative) {
  for (size_t i = field.start; i < field.end; ++i) {
    char c = result[i];
    if (IsDigitPlace(c)) {
      result[i] = '*';
    } else if (c == '+' || c == '-') {
      result[i] = SignMark(c, negative);
    } else {
      result[i] = ShownSeparator(c);
    }
  }
}

// Writes the number's text (leading places already filled) into the field
// from the right; places left over take the filler.
void MergeFromRight(Text& result, const NumberField& field, const Text& number, size_t leading,
                    bool negative) {
  // next: how many characters of the number are still to be placed.
  size_t next = number.size();
  auto take = [&]() {
    if (next > 0 && number[next - 1] == '.') --next;
    if (next == 0) return field.filler;
    return number[--next];
  };
  for (size_t i = field.end; i-- > field.start;) {
    char c = result[i];
    if (IsDigitPlace(c)) {
      result[i] = take();
    } else if (IsSeparator(c)) {
      bool thousands = field.decimalPos != Text::npos && i < field.decimalPos;
      result[i] = thousands && next <= leading ? take() : ShownSeparator(c);
    } else {
      result[i] = SignMark(c, negative);
    }
  }
}

}  // namespace

Text FormatNumber(std::string_view mask, double value) {
  Text result = Cut(mask);
  if (result.empty()) return result;
  bool negative = value < 0;
  double magnitude = std::fabs(value);

  NumberField field;
  while (field.start < result.size() && !IsPictureChar(result[field.start])) ++field.start;
  if (field.start == result.size()) return result;
  int digits = 0;
  int decimals = 0;
  for (field.end = field.start; field.end < result.size(); ++field.end) {
    char c = result[field.end];
    if (!IsPictureChar(c)) break;
    if (c == '*') field.filler = '*';
    if (c == '@') field.filler = '0';
    if (c == '$') field.currency = true;
    if (c == '+' || c == '-') field.floatingMinus = false;
    if (IsSeparator(c)) {
      field.decimalPos = field.end;
      decimals = 0;
    }
    if (IsDigitPlace(c)) {
      ++digits;
      if (field.decimalPos != Text::npos) ++decimals;
    }
  }
  if (field.filler == '0') field.currency = false;
  size_t extraPlaces = field.currency ? 1 : 0;
  if (decimals > 0) ++digits;
  if (negative && field.floatingMinus && field.filler == ' ') {
    ++extraPlaces;
  } else {
    field.floatingMinus = false;
  }

  Text number = DecimalText(magnitude, decimals);
  if (number.empty() || number.size() > static_cast<size_t>(digits) ||
      static_cast<size_t>(digits) - number.size() < extraPlaces) {
    FillOverflow(result, field, negative);
    return result;
  }
  size_t leading = static_cast<size_t>(digits) - number.size();
  number.insert(0, leading, field.filler);
  size_t lastLeading = leading;  // one past the last leading place
  if (field.currency) number[--lastLeading] = PictureCurrencyChar;
  if (field.floatingMinus) number[--lastLeading] = '-';
  MergeFromRight(result, field, number, leading, negative);
  return result;
}

int ReadPictureField(std::string_view picture, std::string_view text, char letter, int onError,
                     int fallback) {
  auto sameLetter = [letter](char c) { return UpperChar(c) == UpperChar(letter); };
  if (text.size() != picture.size()) return fallback;
  size_t first = 0;
  while (first < picture.size() && !sameLetter(picture[first])) ++first;
  if (first == picture.size()) return fallback;
  Text collected;
  for (size_t i = first; i < picture.size() && sameLetter(picture[i]); ++i) {
    if (text[i] != ' ') collected.push_back(text[i]);
  }
  int64_t value = 0;
  if (!ParseWholeNumber(collected, value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return onError;
  }
  return static_cast<int>(value);
}

namespace {

// Writes the number into the run of the letter (the lower-case letter's
// first run, else the upper-case one's), from the right; places left over
// become "0" under a lower-case letter and blanks under an upper-case one.
// A number longer than the run keeps its last digits.
void WritePictureField(Text& text, char letter, int number) {
  char runLetter = LowerChar(letter);
  size_t first = text.find(runLetter);
  if (first == Text::npos) {
    runLetter = UpperChar(letter);
    first = text.find(runLetter);
  }
  if (first == Text::npos) return;
  size_t last = first;
  while (last + 1 < text.size() && text[last + 1] == runLetter) ++last;
  Text digits = std::to_string(number);
  char filler = runLetter == LowerChar(letter) ? '0' : ' ';
  for (size_t i = last + 1, next = digits.size(); i-- > first;) {
    text[i] = next > 0 ? digits[--next] : filler;
  }
}

Text WithDateSlashes(Text text) {
  for (char& c : text) {
    if (c == '/') c = DateSlashChar;
  }
  return text;
}

// The text's character at the picture's first lower-case letter; 0 when the
// picture has no such letter.
char MarkAt(std::string_view picture, std::string_view text, char letter) {
  size_t at = picture.find(letter);
  return at == std::string_view::npos ? 0 : text[at];
}

}  // namespace

ParsedDate ParseDateParts(std::string_view picture, std::string_view text) {
  picture = picture.substr(0, kMaxPicture);
  ParsedDate date;
  date.month = ReadPictureField(picture, text, 'm', -1, DefaultMonth);
  date.day = ReadPictureField(picture, text, 'd', -1, 1);
  date.year = ReadPictureField(picture, text, 'y', -1, DefaultYear);
  date.valid = DateIsValid(date.day, date.month, date.year);
  return date;
}

DayNumber ParseDate(std::string_view picture, std::string_view text) {
  ParsedDate date = ParseDateParts(picture, text);
  return date.valid ? DayNumberOf(date.day, date.month, date.year) : NoDate;
}

Text FormatDateParts(std::string_view picture, int day, int month, int year) {
  Text result = Cut(picture, kMaxPicture);
  WritePictureField(result, 'm', month);
  WritePictureField(result, 'd', day);
  WritePictureField(result, 'y', WidenYear(year));
  return WithDateSlashes(result);
}

Text FormatDate(std::string_view picture, DayNumber n) {
  if (n >= 0) {
    DateParts parts = SplitDayNumber(n);
    return FormatDateParts(picture, parts.day, parts.month, parts.year);
  }
  Text result = Cut(picture, kMaxPicture);
  for (char& c : result) {
    char upper = UpperChar(c);
    if (upper == 'M' || upper == 'D' || upper == 'Y') c = ' ';
  }
  return WithDateSlashes(result);
}

Text FormatToday(std::string_view picture) {
  return FormatDate(picture, TodayNumber());
}

ParsedTime ParseTimeParts(std::string_view picture, std::string_view text) {
  picture = picture.substr(0, kMaxPicture);
  ParsedTime time;
  time.hours = ReadPictureField(picture, text, 'h', -1, 0);
  time.minutes = ReadPictureField(picture, text, 'm', -1, 0);
  time.seconds = ReadPictureField(picture, text, 's', -1, 0);
  // The a.m./p.m. marks are read only from a text laid out by the picture;
  // any other text takes the defaults, which stand as a valid time.
  if (text.size() == picture.size()) {
    if (char mark = MarkAt(picture, text, 't')) {
      int& h = time.hours;
      switch (UpperChar(mark)) {
        case 'P':
          if (h >= 0 && h <= 11) {
            h += 12;
          } else if (h != 12) {
            h = -1;
          }
          break;
        case 'A':
        case ' ':
          if (h == 12) {
            h = 0;
          } else if (h < 1 || h > 11) {
            h = -1;
          }
          break;
        default:
          h = -1;
      }
    }
    if (char mark = MarkAt(picture, text, 'e')) {
      if (UpperChar(mark) != 'M' && mark != ' ') time.hours = -1;
    }
  }
  auto fits = [](int v) { return v >= 0 && v <= std::numeric_limits<int16_t>::max(); };
  time.valid = fits(time.hours) && fits(time.minutes) && fits(time.seconds) &&
               TimeIsValid(static_cast<int16_t>(time.hours), static_cast<int16_t>(time.minutes),
                           static_cast<int16_t>(time.seconds));
  return time;
}

DaySeconds ParseTime(std::string_view picture, std::string_view text) {
  ParsedTime time = ParseTimeParts(picture, text);
  if (!time.valid) return NoTime;
  return SecondsOfDay(static_cast<uint8_t>(time.hours), static_cast<uint8_t>(time.minutes),
                      static_cast<uint8_t>(time.seconds));
}

Text TwoDigits(unsigned n) {
  Text digits = std::to_string(n);
  return digits.size() == 1 ? "0" + digits : digits.substr(0, 2);
}

Text TimeString() {
  platform::ClockTime now = platform::TimeNow();
  return ClockTimeString(now.hours, now.minutes, now.seconds, now.hundredths);
}

Text ClockTimeString(int hours, int minutes, int seconds, int hundredths) {
  // So 59 seconds and 60 hundredths read 60.
  int rounded = seconds + (hundredths >= 50 ? 1 : 0);
  return TwoDigits(static_cast<unsigned>(hours)) + ":" + TwoDigits(static_cast<unsigned>(minutes)) +
         ":" + TwoDigits(static_cast<unsigned>(rounded));
}

Text TodayString() {
  return FormatToday("mm-dd-yyyy");
}

Text FormatCount(int64_t value, int width) {
  constexpr int kMaxCountWidth = 80;
  // The picture's last "," is its decimal point: the count stands in its
  // first 13 characters.
  Text count = LeftStr(FormatNumber("#,###,###,###,###", static_cast<double>(value)), 13);
  if (count.find('*') != Text::npos && (value > INT32_MAX || value < INT32_MIN)) {
    // Beyond 32 bits (sizes and free space of a large disk) a count keeps all
    // its digits, exactly, rather than a row of stars; 32-bit counts stay as
    // they were.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    Text digits = std::to_string(magnitude);
    count.clear();
    if (value < 0) count += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) count += ',';
      count += digits[i];
    }
  }
  return PadLeft(count, width < kMaxCountWidth ? width : kMaxCountWidth);
}

}  // namespace quorin
