// Plain mode: the whole screen as text, 25 UTF-8 lines without trailing
// blanks and a line holding a form feed, for batch runs and tests.
#include "console_internal.h"
#include "cp437.h"

namespace platform {

namespace detail {

int RowTextLength(int row) {
  const Cell* cells = screen.cells[row - 1];
  int length = kScreenColumns;
  while (length > 0 && (cells[length - 1].character == ' ' || cells[length - 1].character == 0))
    --length;
  return length;
}

}  // namespace detail

void ConsoleSnapshotText(std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    int length = detail::RowTextLength(row);
    for (int c = 0; c < length; ++c) out += Cp437Glyph(detail::screen.cells[row - 1][c].character);
    out += '\n';
  }
  out += "\f\n";
}

}  // namespace platform
