// The progress bar four programs draw: after a label, a bar of light-shade
// cells (176) to column 80 in the title colours, filled with full blocks
// (219) in proportion to the work done, and completed to column 80 when the
// stage ends. It never draws past column 80 and never divides by zero.
#pragma once

#include <cstdint>

namespace quorin {

struct ProgressBar {
  int row = 0;                             // window row of the bar
  int firstColumn = 0;                     // the bar's first cell
  int scale = 0;                           // cells that done == total covers
  int filled = 0;                          // cells filled so far, counted from firstColumn
  uint8_t foreground = 0, background = 0;  // bar colours
  uint8_t normalForeground = 0, normalBackground = 0;
};

// Draws the empty bar from the cursor column to column 80 in the bar colours
// and returns to the normal colours. scale is the number of cells that full
// progress covers (programs use 80 or 81 minus the first column).
void StartProgressBar(ProgressBar& bar, int scale, uint8_t foreground, uint8_t background,
                      uint8_t normalForeground, uint8_t normalBackground);
// Fills the bar up to round(scale * done / total) cells (halves away from
// zero), never beyond column 80; a total of 0 shows nothing. It only grows.
// This and FinishProgressBar are safe points: a stop signal that has come
// stops the run there (platform/stop.h).
void AdvanceProgressBar(ProgressBar& bar, uint64_t done, uint64_t total);
// Fills the rest of the bar up to column 80.
void FinishProgressBar(ProgressBar& bar);
// The cells that done against total covers (the rounding above, unclamped).
int ProgressCells(int scale, uint64_t done, uint64_t total);

}  // namespace quorin
