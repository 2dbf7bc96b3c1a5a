// The progress bar: light-shade cells to column 80, filled with full blocks
// as the work goes on. Its updates come between whole lines of a stage:
// safe points of the stop signals.
#include "progress.h"

#include <climits>
#include <string>

#include "console.h"
#include "frame.h"
#include "stop.h"

namespace quorin {

namespace {

// Starting a bar stores its position, scale and colours in the caller's ProgressBar and paints the
// empty cells. Advancing and finishing then work from that stored state, so they need a started
// bar, and both paint through FillTo, which adds just the cells still missing.
constexpr char kEmptyCell = static_cast<char>(176);
constexpr char kFullCell = static_cast<char>(219);

// Cells from the first one to column 80.
int BarWidth(const ProgressBar& bar) {
  int width = platform::kScreenColumns + 1 - bar.firstColumn;
  // A negative width would turn into a huge string length in StartProgressBar.
  return width < 0 ? 0 : width;
}

void FillTo(ProgressBar& bar, int cells) {
  // A smaller or equal count leaves the screen, cursor and colours untouched.
  if (cells <= bar.filled) return;
  SetColors(bar.foreground, bar.background);
  platform::ConsoleGotoXY(bar.firstColumn + bar.filled, bar.row);
  platform::ConsoleWriteGlyphs(std::string(static_cast<size_t>(cells - bar.filled), kFullCell));
  bar.filled = cells;
  SetColors(bar.normalForeground, bar.normalBackground);
}

}  // namespace

int ProgressCells(int scale, uint64_t done, uint64_t total) {
  if (total == 0 || scale <= 0) return 0;
  // round(scale * done / total), halves up, exact for every 64-bit count.
  using Wide = unsigned __int128;
  // Adding total before dividing by twice total rounds halves up: 71 cells at 50 of 100 give 7200
  // / 200 = 36.
  Wide cells = (Wide(2) * Wide(static_cast<unsigned>(scale)) * done + total) / (Wide(2) * total);
  return cells > Wide(INT_MAX) ? INT_MAX : static_cast<int>(cells);
}

void StartProgressBar(ProgressBar& bar, int scale, uint8_t foreground, uint8_t background,
                      uint8_t normalForeground, uint8_t normalBackground) {
  bar.row = platform::ConsoleWhereY();
  bar.firstColumn = platform::ConsoleWhereX();
  bar.scale = scale;
  bar.filled = 0;
  bar.foreground = foreground;
  bar.background = background;
  bar.normalForeground = normalForeground;
  bar.normalBackground = normalBackground;
  SetColors(foreground, background);
  platform::ConsoleWriteGlyphs(std::string(static_cast<size_t>(BarWidth(bar)), kEmptyCell));
  platform::ConsoleGotoXY(bar.firstColumn, bar.row);
  SetColors(normalForeground, normalBackground);
}

void AdvanceProgressBar(ProgressBar& bar, uint64_t done, uint64_t total) {
  platform::CheckStop();
  int cells = ProgressCells(bar.scale, done, total);
  int width = BarWidth(bar);
  FillTo(bar, cells < width ? cells : width);
}

void FinishProgressBar(ProgressBar& bar) {
  platform::CheckStop();
  FillTo(bar, BarWidth(bar));
}

}  // namespace quorin
