// Escape sequences to PC scan codes: CSI and SS3 forms of xterm, VT220 and
// the Linux console; modifier parameters ("1;5") are ignored.
#include "key_sequences.h"

#include "keyboard.h"

namespace platform::detail {
namespace {

struct FinalKey {
  char final;
  int scan;
};

// ESC [ x and ESC O x.
constexpr FinalKey kLetterKeys[] = {
    {'A', kScanUp},  {'B', kScanDown}, {'C', kScanRight},  {'D', kScanLeft},   {'H', kScanHome},
    {'F', kScanEnd}, {'P', kScanF1},   {'Q', kScanF1 + 1}, {'R', kScanF1 + 2}, {'S', kScanF1 + 3},
};

struct NumberKey {
  int number;
  int scan;
};

// ESC [ n ~
constexpr NumberKey kTildeKeys[] = {
    {1, kScanHome},     {2, kScanInsert},  {3, kScanDelete},  {4, kScanEnd},     {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome},    {8, kScanEnd},     {11, kScanF1},     {12, kScanF1 + 1},
    {13, kScanF1 + 2},  {14, kScanF1 + 3}, {15, kScanF1 + 4}, {17, kScanF1 + 5}, {18, kScanF1 + 6},
    {19, kScanF1 + 7},  {20, kScanF1 + 8}, {21, kScanF1 + 9}, {23, kScanF11},    {24, kScanF12},
};

int LetterKey(char final) {
  for (const auto& key : kLetterKeys)
    if (key.final == final) return key.scan;
  return 0;
}

}  // namespace

bool SequenceComplete(std::string_view sequence) {
  if (sequence.empty()) return false;
  char introducer = sequence[0];
  if (introducer != '[' && introducer != 'O') return true;
  if (sequence.size() < 2) return false;
  if (introducer == 'O') return true;
  if (sequence[1] == '[') return sequence.size() >= 3;  // Linux console F1-F5
  unsigned char last = static_cast<unsigned char>(sequence.back());
  return sequence.size() >= 2 && last >= 0x40 && last <= 0x7E;
}

int ScanCodeOfSequence(std::string_view sequence) {
  if (sequence.size() < 2) return 0;
  char introducer = sequence[0];
  if (introducer == 'O') return sequence.size() == 2 ? LetterKey(sequence[1]) : 0;
  if (introducer != '[') return 0;
  if (sequence.size() == 3 && sequence[1] == '[') {
    char f = sequence[2];
    return f >= 'A' && f <= 'E' ? kScanF1 + (f - 'A') : 0;
  }
  char final = sequence.back();
  std::string_view parameters = sequence.substr(1, sequence.size() - 2);
  int number = 0;
  size_t i = 0;
  // Held at kNumberCap once it grows past any key's number, so a long run
  // of digits names no key instead of overflowing.
  constexpr int kNumberCap = 1000;
  for (; i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9'; ++i)
    number = number < kNumberCap ? number * 10 + (parameters[i] - '0') : kNumberCap;
  if (i < parameters.size() && parameters[i] != ';') return 0;
  if (final == '~') {
    for (const auto& key : kTildeKeys)
      if (key.number == number) return key.scan;
    return 0;
  }
  // "ESC [ A" or "ESC [ 1 ; 5 A": only the modifier may stand before a letter.
  if (number > 1) return 0;
  return LetterKey(final);
}

}  // namespace platform::detail
