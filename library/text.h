// Short texts and the string operations the programs build on: byte strings
// of at most 255 characters, positions counted from 1 (0: not found). Bytes
// above 127 are never letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

using Text = std::string;

constexpr size_t kMaxText = 255;
constexpr size_t kMaxPath = 64;
constexpr size_t kMaxProgramName = 8;
constexpr size_t kMaxFileName = 12;
constexpr size_t kMaxPicture = 20;

// The text cut to at most n characters.
Text Cut(std::string_view text, size_t n = kMaxText);

Text Replicate(int count, std::string_view text);
Text LeftStr(std::string_view text, int n);
Text RightStr(std::string_view text, int n);
int PosFrom(int start, std::string_view pattern, std::string_view text);
Text ExtractField(std::string_view text, std::string_view delimiter, int n);
Text TrimLeading(std::string_view text);
Text TrimTrailing(std::string_view text);
Text PadLeft(std::string_view text, int width);
Text PadLeftWith(std::string_view text, char fill, int width);
// "a" to "z" and "A" to "Z" only; every other byte unchanged.
char UpperChar(char c);
char LowerChar(char c);
Text UpperCase(std::string_view text);
Text LowerCase(std::string_view text);

// Character classes, one bit each.
constexpr int kClassLetter = 1;
constexpr int kClassDigit = 2;
constexpr int kClassPunctuation = 4;
constexpr int kClassControl = 8;
constexpr int kClassHigh = 16;
constexpr int kClassSpace = 32;

int CharClass(uint8_t character);
int FindCharOfClass(int classMask, std::string_view text);
Text DeleteCharsOfClass(int classMask, std::string_view text);
Text ReplaceAll(std::string_view pattern, std::string_view replacement, std::string_view text);
Text CollapseRepeats(std::string_view pattern, std::string_view text);

// The whole-number reading shared by settings lines and picture fields:
// leading blanks skipped, an optional "+" or "-", then decimal digits, or "$"
// and hexadecimal digits (either case), running to the end of the text.
// False (value untouched) when the text is not such a number.
bool ParseWholeNumber(std::string_view text, int64_t& value);
// The start of a number: the index behind the leading blanks and an optional
// "+" or "-"; negative tells whether the sign was "-".
size_t SkipBlanksAndSign(std::string_view text, bool& negative);

}  // namespace quorin
