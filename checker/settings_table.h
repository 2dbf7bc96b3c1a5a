// The lines of KARDUN.CFG that the programs of the suite read: which program
// reads each, how, and what it does with the value. The settings check walks
// this table; its tests hold the README's table and the manual pages to it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

// The programs as bits of a set.
enum SuiteProgram : unsigned {
  kKeldrova = 1,
  kMossgard = 2,
  kPirkeld = 4,
  kTolvena = 8,
  kSolbrane = 16,
};
constexpr unsigned kEveryProgram = kKeldrova | kMossgard | kPirkeld | kTolvena | kSolbrane;

// How a line is read: a whole number kept as a byte, a text cut to a width,
// a first letter; a directory prefix (empty or ending in a separator) and a
// path are texts the programs make file names of.
enum class LineKind { Number, Text, Letter, Prefix, Path };

struct SettingsLine {
  int number;
  LineKind kind;
  size_t width;      // for the texts: the fewest characters a reader keeps
  unsigned readers;  // the programs that read it
  unsigned unused;   // the readers that keep it without any effect
  std::string_view use;
};

// In line order; the last is the last line any program reads.
std::span<const SettingsLine> SuiteSettingsLines();

// "keldrova, mossgard": the command names of a set, in the table's order.
std::string ProgramNames(unsigned programs);

}  // namespace quorin
