// ANSI rendering of the screen buffer.
#include "ansi.h"

#include <algorithm>

#include "cp437.h"

namespace platform::detail {
namespace {

// PC colour order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The number of unchanged cells that ends a run; up to five are drawn again. Even the shortest
// cursor move, to row 1 and column 1, takes six bytes.
constexpr int kShortGap = 6;

void AppendNumber(int value, std::string& out) {
  out += std::to_string(value);
}

// Both values count from 1. The sequence wants the row first, the reverse of the parameter order.
void MoveTo(int column, int row, std::string& out) {
  out += "\x1b[";
  AppendNumber(row, out);
  out += ';';
  AppendNumber(column, out);
  out += 'H';
}

bool SameCell(const Cell& a, const Cell& b) {
  return a.character == b.character && a.attribute == b.attribute;
}

}  // namespace

// Bits 0 to 3 are the foreground, with bit 3 choosing the bright range from 90; bits 4 to 6 are
// the background and bit 7 is blinking. For 0x4E, foreground 14 gives 90 + 3 = 93 and background 4
// gives 40 + 1 = 41. The leading 0 clears a blink left by an earlier attribute.
void AnsiAttribute(uint8_t attribute, std::string& out) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber((foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7], out);
  out += ';';
  AppendNumber(40 + kAnsiColour[background], out);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

void AnsiCells(const Cell* cells, int count, AnsiState& state, std::string& out) {
  for (int i = 0; i < count; ++i) {
    // The state outlives the call, so a later run in the same colours needs no new sequence. The
    // initial -1 equals no attribute byte and forces the first one out.
    if (cells[i].attribute != state.attribute) {
      AnsiAttribute(cells[i].attribute, out);
      state.attribute = cells[i].attribute;
    }
    out += Cp437Glyph(cells[i].character);
  }
}

void AnsiDrawRows(const Cell (&now)[kScreenRows][kScreenColumns],
                  Cell (&shown)[kScreenRows][kScreenColumns], const bool (&rowDirty)[kScreenRows],
                  bool all, int columns, int rows, AnsiState& state, std::string& out) {
  int width = std::min(columns, kScreenColumns);
  int height = std::min(rows, kScreenRows);
  for (int r = 0; r < height; ++r) {
    // A changed cell in a row not marked dirty is skipped and stays different from shown. The
    // marks are only read here; clearing them is left to the caller.
    if (!all && !rowDirty[r]) continue;
    int c = 0;
    while (c < width) {
      if (!all && SameCell(now[r][c], shown[r][c])) {
        ++c;
        continue;
      }
      int start = c;
      // Extends the run over short gaps. With changes at columns 4, 9 and 16, the four equal cells
      // after 4 are bridged, but the six after 9 end the run, so columns 4 to 9 are drawn and 16
      // starts another.
      for (;;) {
        while (c < width && (all || !SameCell(now[r][c], shown[r][c]))) ++c;
        // A short stretch of unchanged cells costs less than a cursor move.
        int gap = c;
        while (gap < width && gap - c < kShortGap && SameCell(now[r][gap], shown[r][gap])) ++gap;
        // c stays behind the last changed cell here, so equal cells at the end of a run are not
        // drawn.
        if (gap == width || gap - c == kShortGap) break;
        c = gap;
      }
      MoveTo(start + 1, r + 1, out);
      AnsiCells(&now[r][start], c - start, state, out);
      std::copy(&now[r][start], &now[r][c], &shown[r][start]);
    }
  }
}

void AnsiPlaceCursor(int column, int row, bool visible, int columns, int rows, AnsiState& state,
                     std::string& out) {
  // The inner max keeps the upper bound at 1 or more even for a terminal size of 0, as std::clamp
  // requires.
  MoveTo(std::clamp(column, 1, std::max(columns, 1)), std::clamp(row, 1, std::max(rows, 1)), out);
  if (static_cast<int>(visible) != state.cursorVisible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    state.cursorVisible = visible;
  }
}

}  // namespace platform::detail
