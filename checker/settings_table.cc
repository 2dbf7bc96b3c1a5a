/*
 * Holds the constant table of the settings lines the suite reads and turns a set of programs into
 * a list of names. Sets are bit masks: a row joins its readers with |, and ProgramNames tests one
 * bit for each name. Nothing here changes at run time, so the functions can be called in any
 * order.
 */
#include "settings_table.h"

#include "text.h"

namespace quorin {

namespace {

// The value is 1 + 2 + 4 + 8 = 15; kSolbrane (16) is left out.
constexpr unsigned kScreenPrograms = kKeldrova | kMossgard | kPirkeld | kTolvena;

// Rows stay in ascending line order, as the header promises. The width is 0 for numbers and
// letters, and the unused set holds only programs that are also among the readers.
constexpr SettingsLine kLines[] = {
    {1, LineKind::Text, 80, kKeldrova, 0, "the board's name, on the web page"},
    {2, LineKind::Text, 80, kTolvena, 0, "the host's name, read and kept"},
    {14, LineKind::Number, 0, kScreenPrograms, 0, "normal text colour"},
    {15, LineKind::Number, 0, kScreenPrograms, 0, "normal background; the screen is cleared in it"},
    {28, LineKind::Prefix, kMaxPath, kKeldrova | kMossgard, 0,
     "directory of CALLERS, CALLERS.1 .. CALLERS.n and STATGRAF.DAT"},
    {30, LineKind::Prefix, kMaxPath, kMossgard, 0, "directory of the caller-log backups"},
    {32, LineKind::Prefix, kMaxPath, kSolbrane, 0, "directory of DIR.IND and TOPTEN.IND"},
    {45, LineKind::Text, kMaxFileName, kKeldrova, kKeldrova, "a file name, read and kept"},
    {46, LineKind::Number, 0, kScreenPrograms, kKeldrova, "first scan line of the visible cursor"},
    {47, LineKind::Number, 0, kScreenPrograms, kKeldrova, "last scan line of the visible cursor"},
    {70, LineKind::Number, 0, kMossgard, 0, "number of further node logs, CALLERS.1 to CALLERS.n"},
    {81, LineKind::Letter, 0, kPirkeld | kTolvena, 0,
     "listing archive: Z for ZIP (PKZIP.EXE), L for LZH (LHA.EXE)"},
    {87, LineKind::Text, kMaxFileName, kKeldrova, kKeldrova, "a second file name, read and kept"},
    {111, LineKind::Text, 79, kPirkeld | kTolvena, 0,
     "swap directory for the program launcher, which swaps nothing on Linux"},
    {112, LineKind::Path, kMaxPath, kSolbrane, 0,
     "list of free-file masks, marked \"*\" in SOLBRANE.TXT"},
    {116, LineKind::Number, 0, kEveryProgram, 0, "title label and progress bar background"},
    {117, LineKind::Number, 0, kEveryProgram, 0, "title bar and progress bar colour"},
    {145, LineKind::Text, 8, kPirkeld | kTolvena, 0,
     "base name of the file listing, DIR when empty"},
};

// Position i belongs to the bit 1 << i of SuiteProgram, so the two orders must change together.
constexpr std::string_view kNames[] = {"keldrova", "mossgard", "pirkeld", "tolvena", "solbrane"};

}  // namespace

std::span<const SettingsLine> SuiteSettingsLines() {
  return kLines;
}

std::string ProgramNames(unsigned programs) {
  std::string names;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    // For the set 9 (1 + 8), positions 0 and 3 pass and the result is "keldrova, tolvena"; an
    // empty set gives an empty string.
    if ((programs & (1u << i)) == 0) continue;
    if (!names.empty()) names += ", ";
    names += kNames[i];
  }
  return names;
}

}  // namespace quorin
