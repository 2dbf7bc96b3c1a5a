// Keys, as the PC keyboard delivers them: a character code, or 0 followed by a
// scan code for an extended key. On a terminal the usual escape sequences are
// translated; from a pipe each byte is one key and end of input reads as Enter.
#pragma once

namespace platform {

// True when a key is waiting (always false when standard input is no terminal).
// A safe point of the stop signals (stop.h), as is ReadKey's wait.
bool KeyPressed();
// Waits for a key and returns its code; an extended key gives 0 now and its
// scan code on the next call. Flushes the console (plain mode: a snapshot)
// before waiting, unless the second half of an extended key is pending. A
// stop signal during the wait ends the run there.
int ReadKey();

// Scan codes of the extended keys the translation knows.
constexpr int kScanF1 = 59;  // F1..F10 are 59..68
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPageUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPageDown = 81;
constexpr int kScanInsert = 82;
constexpr int kScanDelete = 83;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;

}  // namespace platform
