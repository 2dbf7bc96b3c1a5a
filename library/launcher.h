// Starting outside programs: the launcher's three operations and the suite's
// RunProgram, which stops the program when the child cannot run or fails.
#pragma once

#include <string_view>

#include "text.h"

namespace quorin {

// Keeps the values; the swap location means nothing on Linux.
void LauncherSetup(std::string_view swapLocation, int swapKinds, int value20, int value0);
// 0: the child ended with exit code 0; -1: it could not start (the error
// number is set); otherwise the nonzero termination word.
int LauncherRun(std::string_view programPath, std::string_view argumentText, int reserved);
int LauncherErrorNumber();

// Runs the program; returns when it ended with exit code 0. Otherwise: Beep,
// "Error <n> while spawning <path>!" and exit code 1 (the cursor is not
// restored on this path).
void RunProgram(std::string_view programPath, std::string_view argumentText);

}  // namespace quorin
