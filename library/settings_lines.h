// The lines of KARDUN.CFG that the suite reads, by name: a line's meaning is
// fixed by its number alone (counted from 1), so each number is named once
// here and every settings handler switches on the names.
#pragma once

namespace quorin {

// Normal text foreground colour, a number.
constexpr int kNormalForegroundLine = 14;
// Normal text background colour; reading it sets the normal colours and clears the screen.
constexpr int kNormalBackgroundLine = 15;
// Directory prefix of the caller log CALLERS and of STATGRAF.DAT, up to 64 characters.
constexpr int kLogDirectoryLine = 28;
// Directory prefix of the caller-log backups, up to 64 characters.
constexpr int kBackupDirectoryLine = 30;
// Directory prefix of the host's index files TOPTEN.IND and DIR.IND, up to 64 characters.
constexpr int kIndexDirectoryLine = 32;
// A file name KELDROVA reads and keeps without using it, up to 12 characters.
constexpr int kFirstKeptNameLine = 45;
// Start scan line of the visible cursor, a number.
constexpr int kCursorStartLine = 46;
// End scan line of the visible cursor, a number.
constexpr int kCursorEndLine = 47;
// Number of caller logs of further nodes (CALLERS.1 to CALLERS.n), a number.
constexpr int kNodeLogsLine = 70;
// Compression type of the listing archives, the letter "Z" for ZIP or "L" for LZH.
constexpr int kCompressionTypeLine = 81;
// A second file name KELDROVA reads and keeps without using it, up to 12 characters.
constexpr int kSecondKeptNameLine = 87;
// Directory the program launcher swaps to, up to 80 characters (79 in PIRKELD).
constexpr int kSwapDirectoryLine = 111;
// Path of the list of free-file masks whose entries SOLBRANE marks, up to 64 characters.
constexpr int kFreeMaskListLine = 112;
// Title label background colour, also the background of the progress bars.
constexpr int kTitleBackgroundLine = 116;
// Title bar and label text colour, also the progress bars'; reading it draws the title bar.
constexpr int kTitleColourLine = 117;
// Base name of the file listing, empty for "DIR"; up to 12 characters (8 in PIRKELD).
constexpr int kListingNameLine = 145;

}  // namespace quorin
