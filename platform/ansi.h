// ANSI sequences for the screen buffer: PC colours as SGR, glyphs as UTF-8,
// changed cells drawn in runs, the cursor placed and shown or hidden.
#pragma once

#include <string>

#include "console.h"

namespace platform::detail {

// What the terminal is known to have selected; -1 unknown.
struct AnsiState {
  int attribute = -1;
  int cursorVisible = -1;
};

// The SGR sequence selecting a PC attribute (all colours set explicitly).
void AnsiAttribute(uint8_t attribute, std::string& out);
// The cells' glyphs, with an SGR sequence wherever the attribute changes.
void AnsiCells(const Cell* cells, int count, AnsiState& state, std::string& out);
// Draws the cells of now that differ from shown (every cell when all) in the
// dirty rows that fit a terminal of columns x rows; shown takes them over.
void AnsiDrawRows(const Cell (&now)[kScreenRows][kScreenColumns],
                  Cell (&shown)[kScreenRows][kScreenColumns], const bool (&rowDirty)[kScreenRows],
                  bool all, int columns, int rows, AnsiState& state, std::string& out);
// Puts the terminal's cursor at an absolute cell (kept inside the terminal).
void AnsiPlaceCursor(int column, int row, bool visible, int columns, int rows, AnsiState& state,
                     std::string& out);

}  // namespace platform::detail
