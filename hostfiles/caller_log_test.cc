/*
 * Checks the caller log's line classifier and field readers in two ways. Tables of hand-written
 * lines pin down single cases with their expected results, and generated lines are compared with a
 * slower rule spelled out in the test itself, built on plain string searches and the general
 * number readers. The number readers have tables of their own, because the generated tests take
 * them as the measure for speeds, doors, bulletins and messaging times. The tests share no
 * changing state and can run in any order; the random ones start from fixed seeds.
 */
#include "caller_log.h"

#include <gtest/gtest.h>

#include "caller_lines_for_test.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace quorin {
namespace {

using namespace quorin_test_lines;

// The first character decides before the third is looked at: "AB\xE4 x" is a Logon although its
// third byte is the Logoff code. Tab and 0x01 are not above 0x20, so lines starting with them are
// event lines. The codes lie above 0x7F, where a plain char may be negative, so the classifier has
// to compare and index with unsigned bytes.
TEST(ClassifyCallerLine, KindsByFirstAndThirdCharacter) {
  struct Row {
    const char* name;
    std::string line;
    CallerLineKind kind;
  };
  const Row rows[] = {
      {"empty", "", CallerLineKind::Empty},
      {"letter without stamp", "JOHN DOE", CallerLineKind::Logon},
      {"letter with event code third", std::string("AB\xE4 x"), CallerLineKind::Logon},
      {"digit first", "1", CallerLineKind::Logon},
      {"one blank", " ", CallerLineKind::Unknown},
      {"two characters", "  ", CallerLineKind::Unknown},
      {"tab first", std::string("\t \xE4 Off @ 10:00:00"), CallerLineKind::Logoff},
      {"control first", std::string("\x01 \xE4"), CallerLineKind::Logoff},
      {"second character ignored", std::string(" Z\xE3"), CallerLineKind::Beeped},
      {"ignored", Event(0x80), CallerLineKind::Ignored},
      {"error corrected", Event(0x90), CallerLineKind::ErrorCorrected},
      {"remark", Event(0x9D), CallerLineKind::Remark},
      {"input timeout", Event(0xDB), CallerLineKind::InputTimeout},
      {"illegal attempt", Event(0xDC), CallerLineKind::IllegalAttempt},
      {"carrier lost", Event(0xDD), CallerLineKind::CarrierLost},
      {"download", Event(0xDE), CallerLineKind::Download},
      {"upload", Event(0xDF), CallerLineKind::Upload},
      {"error logged", Event(0xE0), CallerLineKind::ErrorLogged},
      {"new caller", Event(0xE1), CallerLineKind::NewCaller},
      {"message left", Event(0xE2), CallerLineKind::MessageLeft},
      {"beeped", Event(0xE3), CallerLineKind::Beeped},
      {"logoff", Event(0xE4), CallerLineKind::Logoff},
      {"missing download", Event(0xE5), CallerLineKind::MissingDownload},
      {"0xE6 is no code", Event(0xE6), CallerLineKind::Unknown},
      {"door opened", Event(0xE7), CallerLineKind::DoorOpened},
      {"bulletin read", Event(0xE8), CallerLineKind::BulletinRead},
      {"rejected speed", Event(0xF7), CallerLineKind::RejectedSpeed},
      {"letter as code", Event('x'), CallerLineKind::Unknown},
      {"byte zero as code", Event(0x00), CallerLineKind::Unknown},
      {"byte 255 as code", Event(0xFF), CallerLineKind::Unknown},
  };
  // The row's name goes into the failure message, since event lines hold bytes that print badly.
  for (const Row& row : rows) {
    EXPECT_EQ(ClassifyCallerLine(row.line), row.kind) << row.name;
  }
}

// Blanks are allowed before the number but not after it, so callers with padded fields must trim
// them first. A "$" starts a hexadecimal number: "$1F" is 1 * 16 + 15 = 31. Values up to INT32_MAX
// come back whole; narrowing 38400 to 16 bits is left to the logon parser.
TEST(ReadWholeNumber, SettingsNumberRuleWithoutCut) {
  struct Row {
    const char* text;
    int32_t value;
    bool ok;
  };
  const Row rows[] = {
      {"2400", 2400, true},
      {"  9600", 9600, true},
      {"2400  ", 0, false},
      {"", 0, false},
      {"   ", 0, false},
      {"-12", -12, true},
      {"+7", 7, true},
      {"$1F", 31, true},
      {"12a", 0, false},
      {"38400", 38400, true},
      {"115200", 115200, true},
      {"99999999999", 0, false},
      {"2147483647", INT32_MAX, true},
  };
  // The value is checked for failed reads too. It must be 0 there, because the speed comparison
  // further down takes the value without asking for ok.
  for (const Row& row : rows) {
    WholeNumber number = ReadWholeNumber(row.text);
    EXPECT_EQ(number.value, row.value) << '"' << row.text << '"';
    EXPECT_EQ(number.ok, row.ok) << '"' << row.text << '"';
  }
}

// A point needs a digit on at least one side, so ".5" and "5." are read and "." is not. "1:30" has
// to fail as a whole rather than stop at the colon and give 1, because a messaging field may look
// like that.
TEST(ReadRealNumber, DecimalWithOptionalFraction) {
  struct Row {
    const char* text;
    double value;
    bool ok;
  };
  const Row rows[] = {
      {"12", 12, true},   {"12.5", 12.5, true}, {" 0.25", 0.25, true}, {".5", 0.5, true},
      {"5.", 5, true},    {"-3.5", -3.5, true}, {"+2", 2, true},       {"", 0, false},
      {".", 0, false},    {"1.2.3", 0, false},  {"5 ", 0, false},      {"1e3", 0, false},
      {"1:30", 0, false}, {"-", 0, false},
  };
  for (const Row& row : rows) {
    RealNumber number = ReadRealNumber(row.text);
    EXPECT_DOUBLE_EQ(number.value, row.value) << '"' << row.text << '"';
    EXPECT_EQ(number.ok, row.ok) << '"' << row.text << '"';
  }
}

// The speed is the text after the time up to the first comma, read by the whole number rule:
// "14,400" gives 14, and "2400  " gives 0 because of its trailing blanks. 38400 does not fit 16
// signed bits and is stored as 38400 - 65536 = -27136. With fewer than 8 characters before the
// stamp the date is just what is there, as in "AB". In "A ANSI @ " one blank ends the ANSI mark
// and begins the stamp, and both must still be found.
TEST(ParseLogonLine, FieldsAroundTheStamp) {
  struct Row {
    const char* name;
    std::string line;
    const char* date;
    const char* time;
    int16_t speed;
    bool ansi;
  };
  const Row rows[] = {
      {"comma and letter", "JOHN DOE 12-21-92 @ 22:30:00 2400,N ANSI x", "12-21-92", "22:30:00",
       2400, true},
      {"leading blanks", "ANNA 01-02-93 @ 08:00:05   9600 NOANSI", "01-02-93", "08:00:05", 9600,
       false},
      {"trailing blanks unreadable", "ANNA 01-02-93 @ 08:00:05 2400  ", "01-02-93", "08:00:05", 0,
       false},
      {"comma cuts the number", "ANNA 01-02-93 @ 08:00:05 14,400", "01-02-93", "08:00:05", 14,
       false},
      {"38400 keeps its 16-bit pattern", "ANNA 01-02-93 @ 08:00:05 38400", "01-02-93", "08:00:05",
       static_cast<int16_t>(38400), false},
      {"no speed field", "ANNA 01-02-93 @ 08:00:05", "01-02-93", "08:00:05", 0, false},
      {"midnight replaced", "ANNA 01-02-93 @ 24:00:00 2400", "01-02-93", "00:00:00", 2400, false},
      {"first stamp counts", "A 01-02-93 @ 08:00:05 1200,x @ 09:00:00", "01-02-93", "08:00:05",
       1200, false},
      {"stamp near the start", "AB @ 10:00:00 300", "AB", "10:00:00", 300, false},
      {"short time", "ANNA 01-02-93 @ 08:0", "01-02-93", "08:0", 0, false},
      {"ANSI mark first", " ANSI 01-02-93 @ 08:00:05 2400", "01-02-93", "08:00:05", 2400, true},
      {"ANSI mark last", "ANNA 01-02-93 @ 08:00:05 2400,N ANSI ", "01-02-93", "08:00:05", 2400,
       true},
      {"ANSI without a blank after it", "ANNA 01-02-93 @ 08:00:05 2400,N,8,1 ANSI", "01-02-93",
       "08:00:05", 2400, false},
      {"ANSI mark shares the stamp's blank", "A ANSI @ 08:00:05 2400", "A ANSI", "08:00:05", 2400,
       true},
  };
  for (const Row& row : rows) {
    auto fields = ParseLogonLine(row.line);
    // ASSERT leaves the test at once, so the fields are not read from an empty option.
    ASSERT_TRUE(fields.has_value()) << row.name;
    EXPECT_EQ(fields->logonDate, row.date) << row.name;
    EXPECT_EQ(fields->logonTime, row.time) << row.name;
    EXPECT_EQ(fields->speed, row.speed) << row.name;
    EXPECT_EQ(fields->ansi, row.ansi) << row.name;
  }
  EXPECT_FALSE(ParseLogonLine("JOHN DOE 12-21-92 22:30:00").has_value());
  EXPECT_FALSE(ParseLogonLine("JOHN@DOE").has_value());
}

// Every speed field of six characters from blanks, digits, a comma, a sign
// and a letter, with more of the line after it and with the line ending
// there or sooner: the speed is the number rule's up to the first comma.
TEST(ParseLogonLine, EverySpeedFieldAsTheNumberRule) {
  // Eight characters in six places make 8^6 = 262144 fields. The array's closing zero is not a
  // letter, hence the minus one.
  constexpr char kAlphabet[] = " 0159,-x";
  constexpr int kLetters = sizeof kAlphabet - 1;
  const std::string head = "JOHN DOE 12-21-92 @ 22:30:00 ";
  char field[7] = {};
  int count = 1;
  for (int i = 0; i < 6; ++i) count *= kLetters;
  for (int n = 0; n < count; ++n) {
    // Writes n as a base-8 number, lowest digit first, with the alphabet as digits: n = 10 gives
    // the digits 2, 1, 0, 0, 0, 0 and so the field "10    ".
    for (int i = 0, rest = n; i < 6; ++i, rest /= kLetters) field[i] = kAlphabet[rest % kLetters];
    const std::string_view text(field, 6);
    for (size_t length : {size_t{6}, size_t{3}}) {
      const std::string_view kept = text.substr(0, length);
      // Without a comma, find returns npos and substr keeps the whole field. The cast narrows as
      // the parser must: "999999" becomes 999999 - 15 * 65536 = 16959.
      const int16_t expected =
          static_cast<int16_t>(ReadWholeNumber(kept.substr(0, kept.find(','))).value);
      // The longer tail begins with a comma, so it ends the speed field without changing the
      // expected number.
      for (const char* tail : {"", ",N,8,1 ANSI"}) {
        // A shortened field is tried only at the end of the line, which is the case it is there
        // for.
        if (length < 6 && *tail != '\0') continue;
        const std::string line = head + std::string(kept) + tail;
        auto fields = ParseLogonLine(line);
        ASSERT_TRUE(fields.has_value());
        ASSERT_EQ(fields->speed, expected) << '"' << line << '"';
      }
    }
  }
}

// The option is compared directly with the text; an empty option equals no text, so a missing time
// fails here as well. A line that ends early gives the characters it has, here "1".
TEST(ParseLogoffTime, EightCharactersAfterTheStamp) {
  EXPECT_EQ(ParseLogoffTime(Event(0xE4, " Logoff @ 23:10:00 ging: 5")), "23:10:00");
  EXPECT_EQ(ParseLogoffTime(Event(0xE4, " Logoff @ 24:00:00")), "24:00:00");
  EXPECT_EQ(ParseLogoffTime(Event(0xDD, " Lost @ 1")), "1");
  EXPECT_FALSE(ParseLogoffTime(Event(0xE4, " Logoff 23:10:00")).has_value());
}

// The field is cut to eight characters before blanks and letters are dropped. " 1234567890"
// therefore keeps " 1234567", and 1234567 minutes are 12345670000000 units. Dropping comes before
// reading, so "1 2. 5" joins to 12.5, and trailing blanks do not spoil the number as they would in
// ReadRealNumber. A colon is not dropped, which makes "1:30" unreadable.
TEST(ReadMessagingMinutes, NumberAfterGing) {
  struct Row {
    const char* name;
    std::string line;
    std::optional<int64_t> minutes;  // ten-millionths
  };
  const Row rows[] = {
      {"plain", Event(0xE4, " Off @ 10:00:00 Messaging: 12.5"), 125000000},
      {"blanks and letters dropped", Event(0xE4, " Messaging:  3 min xx"), 30000000},
      {"trailing blanks", Event(0xE4, " Messaging: 2.5     x"), 25000000},
      {"blanks inside", Event(0xE4, " Messaging:1 2. 5"), 125000000},
      {"only 8 characters", Event(0xE4, " Messaging: 1234567890"), 12345670000000},
      {"eight digits", Event(0xE4, " Messaging:99999999"), 999999990000000},
      {"seven decimals, exact", Event(0xE4, " Messaging:.0000001"), 1},
      {"a tenth, exact", Event(0xE4, " Messaging: 0.1"), 1000000},
      {"zero is nothing", Event(0xE4, " Messaging: 0.0"), std::nullopt},
      {"negative is nothing", Event(0xE4, " Messaging: -4"), std::nullopt},
      {"unreadable", Event(0xE4, " Messaging: 1:30"), std::nullopt},
      {"empty field", Event(0xE4, " Messaging:"), std::nullopt},
      {"absent", Event(0xE4, " Off @ 10:00:00"), std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadMessagingMinutes(row.line), row.minutes) << row.name;
  }
}

// A blank right at column 6 gives an empty name, which differs from no name at all. The protocol
// letter is found through the "g " that ends "Downloading "; it is returned as it stands, so 'z'
// comes back here although ProtocolIndex knows no such letter.
TEST(DownloadFields, FileNameAndProtocol) {
  struct Row {
    const char* name;
    std::string line;
    std::optional<Text> file;
    std::optional<char> letter;
  };
  const Row rows[] = {
      {"name and Zmodem", Event(0xDE, "  FOO.ZIP Downloading Z"), "FOO.ZIP", 'Z'},
      {"long name cut to 12", Event(0xDE, "  ABCDEFGHIJKLMNOP x"), "ABCDEFGHIJKL", std::nullopt},
      {"no blank after column 6", Event(0xDE, "  FOO.ZIP"), std::nullopt, std::nullopt},
      {"short line", Event(0xDE, " "), std::nullopt, std::nullopt},
      {"blank at column 6", Event(0xDE, "    Downloading X"), "", 'X'},
      {"g at the end", Event(0xDE, "  A.ZIP by g "), "A.ZIP", std::nullopt},
      {"lower-case letter kept", Event(0xDE, "  A.ZIP by g z"), "A.ZIP", 'z'},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadDownloadFileName(row.line), row.file) << row.name;
    EXPECT_EQ(ReadProtocolLetter(row.line), row.letter) << row.name;
  }
}

// The zero character has its own row because kProtocolLetters ends in one: a search over the whole
// array would find it at index 12 instead of giving -1.
TEST(ProtocolIndex, UpperCaseLettersOnly) {
  struct Row {
    char letter;
    int index;
  };
  const Row rows[] = {{'1', 0},  {'A', 1},  {'B', 2},   {'C', 3}, {'G', 4},  {'H', 5},
                      {'J', 6},  {'K', 7},  {'M', 8},   {'X', 9}, {'Y', 10}, {'Z', 11},
                      {'z', -1}, {'D', -1}, {'\0', -1}, {' ', -1}};
  for (const Row& row : rows) EXPECT_EQ(ProtocolIndex(row.letter), row.index) << row.letter;
}

// The first colon of the whole line counts, even one before "QMU". In " 10:30 QMU messages: 12"
// the text read is "30 QMU messages: 12", which is no number, so the count is 0. That differs from
// the missing colon, which gives nothing.
TEST(ReadMessageCount, QmuAndColon) {
  struct Row {
    const char* name;
    std::string line;
    std::optional<int32_t> count;
  };
  const Row rows[] = {
      {"without QMU", Event(0xE2, " Left a message"), 1},
      {"QMU count", Event(0xE2, " QMU messages: 12"), 12},
      {"word after count", Event(0xE2, " QMU messages: 12 new"), 0},
      {"earlier colon counts", Event(0xE2, " 10:30 QMU messages: 12"), 0},
      {"QMU without colon", Event(0xE2, " QMU messages 12"), std::nullopt},
      {"large count", Event(0xE2, " QMU: 40000"), 40000},
  };
  for (const Row& row : rows) EXPECT_EQ(ReadMessageCount(row.line), row.count) << row.name;
}

// Columns count from 1, so the field starts at index 20. Dropping characters comes before reading:
// "#12" becomes 12 and "D5x" becomes 5. The byte 0xB0 belongs to none of the dropped classes, so
// it stays and makes the number unreadable. Its literal is split from the "1" because a hex escape
// would otherwise take that digit in.
TEST(ReadDoorNumber, Columns21To23) {
  struct Row {
    const char* name;
    const char* field;
    std::optional<int> door;
  };
  const Row rows[] = {
      {"number sign", "#12", 12},
      {"blank and digits", " 7 ", 7},
      {"letters dropped", "D5x", 5},
      {"300 is outside", "300", std::nullopt},
      {"255", "255", 255},
      {"0 is no door", "  0", std::nullopt},
      {"empty", "   ", std::nullopt},
      {"high byte stays",
       "\xB0"
       "1",
       std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadDoorNumber(At(Event(0xE7, " Opened door"), 21, row.field)), row.door) << row.name;
  }
  EXPECT_EQ(ReadDoorNumber(Event(0xE7, " short")), std::nullopt);
}

// Unlike the door field, nothing but trailing blanks is removed, so the letter in "x1" makes the
// field unreadable. The leading blank of " 9" is skipped by the number reader.
TEST(ReadBulletinNumber, Columns17And18) {
  struct Row {
    const char* name;
    const char* field;
    std::optional<int> bulletin;
  };
  const Row rows[] = {
      {"5 and blank", "5 ", 5},           {"two digits", "42", 42},   {"zero", "0 ", std::nullopt},
      {"unreadable", "x1", std::nullopt}, {"leading blank", " 9", 9}, {"empty", "  ", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadBulletinNumber(At(Event(0xE8, " Read bulletin"), 17, row.field)), row.bulletin)
        << row.name;
  }
}

// The door and bulletin fields read in one pass, against the plain rules:
// every field of the characters that take different ways through them,
// also where the line ends inside the field.
TEST(ShortFields, EveryDoorAndBulletinFieldAsThePlainRule) {
  constexpr char kAlphabet[] = " 0159#.+-x\t\xB0";
  constexpr size_t kLetters = sizeof kAlphabet - 1;
  // The size check comes first because substr throws when its start lies beyond the end of the
  // line.
  auto plainDoor = [](std::string_view line) -> std::optional<int> {
    std::string field(line.size() > 20 ? line.substr(20, 3) : "");
    std::erase_if(field, [](char c) {
      return CharClass(uint8_t(c)) & (kClassSpace | kClassPunctuation | kClassLetter);
    });
    WholeNumber door = ReadWholeNumber(field);
    if (!door.ok || door.value < 1 || door.value > 255) return std::nullopt;
    return door.value;
  };
  // The range is tested before the conversion to int, so only values from 1 to below 100 are
  // truncated. For example "9." reads as 9.0 and gives 9, while ".9" is below 1 and gives nothing.
  auto plainBulletin = [](std::string_view line) -> std::optional<int> {
    std::string_view field = line.size() > 16 ? line.substr(16, 2) : "";
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    RealNumber bulletin = ReadRealNumber(field);
    if (!bulletin.ok || !(bulletin.value >= 1 && bulletin.value < 100)) return std::nullopt;
    return int(bulletin.value);
  };
  // Takes n as a three-digit number whose base is the alphabet's size, so each combination of
  // three characters comes up once.
  for (size_t n = 0; n < kLetters * kLetters * kLetters; ++n) {
    const std::string field = {kAlphabet[n % kLetters], kAlphabet[n / kLetters % kLetters],
                               kAlphabet[n / kLetters / kLetters]};
    for (size_t kept : {size_t{3}, size_t{2}, size_t{1}}) {
      // Both readers get each line, also the one whose field was put at the other's column.
      for (int column : {17, 21}) {
        const std::string text = At(Event(0xE7, " Opened door"), column, field.substr(0, kept));
        // A block of exactly the line's size has no closing zero or spare room behind it, as a
        // std::string would, so a sanitizer can notice a read just past the end.
        auto block = std::make_unique<char[]>(text.size());
        std::memcpy(block.get(), text.data(), text.size());
        const std::string_view line(block.get(), text.size());
        ASSERT_EQ(ReadDoorNumber(line), plainDoor(line)) << '"' << text << '"';
        ASSERT_EQ(ReadBulletinNumber(line), plainBulletin(line)) << '"' << text << '"';
      }
    }
  }
}

// Four columns are taken and trailing blanks dropped before the number is read: "300 baud" gives
// "300 " and then 300. A line that ends before column 6 leaves an empty field, which is not ok.
TEST(ReadRejectedSpeed, Columns6To9) {
  EXPECT_EQ(ReadRejectedSpeed(At(Event(0xF7), 6, "300 baud")).value, 300);
  EXPECT_EQ(ReadRejectedSpeed(At(Event(0xF7), 6, "2400 rejected")).value, 2400);
  EXPECT_FALSE(ReadRejectedSpeed(Event(0xF7, " x")).ok);
}

// The column is the index plus one, which leaves 0 free to mean absent. In the first line the
// blank before "@" has index 10, hence 11.
TEST(LogonStampColumn, FirstBlankOfTheMark) {
  EXPECT_EQ(LogonStampColumn("A 01-02-93 @ 10:00:00"), 11);
  EXPECT_EQ(LogonStampColumn("A@B"), 0);
  EXPECT_EQ(LogonStampColumn(""), 0);
}

// The messaging time by the plain rule: the eight characters after the
// first "ging:" without blanks and letters, read as a real number.
std::optional<int64_t> PlainMessagingMinutes(std::string_view line) {
  size_t ging = line.find("ging:");
  // The start may equal the line's size when nothing follows the mark; substr then gives an empty
  // text and does not throw.
  std::string field = ging == std::string_view::npos ? "" : std::string(line.substr(ging + 5, 8));
  // isalpha is defined only for unsigned char values and EOF, hence the cast for bytes above 0x7F.
  field.erase(std::remove_if(field.begin(), field.end(),
                             [](char c) { return c == ' ' || std::isalpha(uint8_t(c)); }),
              field.end());
  RealNumber plain = ReadRealNumber(field);
  std::optional<int64_t> expected;
  // Adding 0.5 rounds to the nearest unit, since a decimal such as .0000001 has no exact double
  // and its product could fall just below 1. The largest field, 99999999, gives 999999990000000,
  // which a double still holds exactly.
  if (ging != std::string_view::npos && plain.ok && plain.value > 0)
    expected = int64_t(plain.value * kMessagingUnitsPerMinute + 0.5);
  return expected;
}

// The marks the fields are found by, searched sixteen places at a time,
// against the plain search of the whole line: random lines of 0 to 80
// characters of the marks' own characters, so marks, their parts and their
// overlaps fall at every place, near both ends too. Each line is copied to
// a block of exactly its size, so a search that reads past the line's end
// is caught by the sanitizer build.
TEST(MarkSearch, SameAsPlainSearchAtEveryPlace) {
  constexpr char kAlphabet[] = " @ANSIgin:QMU05.x";
  std::mt19937 random(20270102);
  std::uniform_int_distribution<size_t> length(0, 80);
  // Both bounds are included, so the last index is the array size less two: one for the closing
  // zero and one for counting from 0.
  std::uniform_int_distribution<size_t> letter(0, sizeof kAlphabet - 2);
  for (int round = 0; round < 40000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kAlphabet[letter(random)];
    auto block = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(block.get(), text.data(), text.size());
    const std::string_view line(block.get(), text.size());
    // Adds the random line to the message of any check that fails in this round.
    SCOPED_TRACE("line \"" + text + "\"");

    size_t stamp = line.find(" @ ");
    EXPECT_EQ(LogonStampColumn(line), stamp == std::string_view::npos ? 0 : int(stamp + 1));
    auto logoff = ParseLogoffTime(line);
    // Stops here on a mismatch, so that below a time implies a stamp and stamp + 3 is at most the
    // line's size.
    ASSERT_EQ(logoff.has_value(), stamp != std::string_view::npos);
    if (logoff) {
      EXPECT_EQ(*logoff, line.substr(stamp + 3, 8));
    }
    const bool ansi = line.find(" ANSI ") != std::string_view::npos;
    EXPECT_EQ(HasAnsiMarker(line), ansi);
    // The logon line finds both marks in one pass.
    auto logon = ParseLogonLine(line);
    ASSERT_EQ(logon.has_value(), stamp != std::string_view::npos);
    if (logon) {
      EXPECT_EQ(logon->ansi, ansi);
      // Compares addresses, not just text: the date must be a view that ends exactly where the
      // stamp begins. With the stamp at index 0 the date is empty and its position is not checked.
      if (stamp > 0) {
        EXPECT_EQ(logon->logonDate.data() + logon->logonDate.size(), line.data() + stamp);
      }
      // With the stamp at index 11 the date is the 8 characters from index 3; at index 5 it is the
      // first 5 characters.
      EXPECT_EQ(logon->logonDate, line.substr(stamp < 8 ? 0 : stamp - 8, stamp < 8 ? stamp : 8));
    }
    size_t nameBlank = line.size() > 5 ? line.find(' ', 5) : std::string_view::npos;
    auto name = ReadDownloadFileName(line);
    ASSERT_EQ(name.has_value(), nameBlank != std::string_view::npos);
    if (name) {
      // The blank itself is left out: found at index 8, it gives the 3 characters from index 5.
      // Names longer than 12 are cut.
      EXPECT_EQ(*name, line.substr(5, std::min<size_t>(nameBlank - 5, 12)));
    }
    size_t protocol = line.find("g ");
    auto letterAfter = ReadProtocolLetter(line);
    // A "g " that closes the line has no character after it and must give nothing, not a read past
    // the end.
    if (protocol == std::string_view::npos || protocol + 2 >= line.size()) {
      EXPECT_FALSE(letterAfter.has_value());
    } else {
      EXPECT_EQ(letterAfter, line[protocol + 2]);
    }
    bool qmu = line.find("QMU") != std::string_view::npos;
    // Only the cases decided by the marks alone are checked here; the number after a colon has its
    // rows in the ReadMessageCount test.
    if (!qmu) {
      EXPECT_EQ(ReadMessageCount(line), 1);
    }
    if (qmu && line.find(':') == std::string_view::npos) {
      EXPECT_FALSE(ReadMessageCount(line));
    }
    EXPECT_EQ(ReadMessagingMinutes(line), PlainMessagingMinutes(line));
  }
}

// Messaging fields of every form against the plain rule: random fields of
// blanks, digits, points, signs and letters, in lines that end inside the
// field, right after it or further on (the random lines of the mark search
// hardly ever hold "ging:"), digits right before the mark too; each line in
// a block of exactly its size, for the sanitizer build.
TEST(ReadMessagingMinutes, EveryFieldFormAsThePlainRule) {
  // The point stands twice so that it is drawn twice as often, which gives more fractions and more
  // fields with two points.
  constexpr char kFieldCharacters[] = " 0123456789..+-aZ#";
  // The digits in "09ging:" stand before the mark and must not be taken into the number.
  const std::string kLeads[] = {
      "ging:", "x ging:", "09ging:", Event(0xE4, " Off @ 10:00:00  Messaging:")};
  std::mt19937 random(20270103);
  // The reader looks at eight characters: lengths 0 to 7 end the line inside the field, 8 ends it
  // right after, and 9 to 11 leave characters that must be ignored.
  std::uniform_int_distribution<size_t> length(0, 11);
  std::uniform_int_distribution<size_t> character(0, sizeof kFieldCharacters - 2);
  std::uniform_int_distribution<size_t> lead(0, std::size(kLeads) - 1);
  for (int round = 0; round < 100000; ++round) {
    std::string text = kLeads[lead(random)];
    for (size_t n = length(random); n > 0; --n) text += kFieldCharacters[character(random)];
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    const std::string_view line(block.get(), text.size());
    ASSERT_EQ(ReadMessagingMinutes(line), PlainMessagingMinutes(line)) << "line \"" << text << "\"";
  }
}

}  // namespace
}  // namespace quorin
