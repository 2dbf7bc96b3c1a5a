// The tester's closing summary and its offer to show the error log with the
// outside viewer LIST.COM.
#pragma once

#include <cstdint>

#include "scan.h"

namespace quorin {

constexpr const char* kViewerProgram = "LIST.COM";

// The count of lines tested, then either "No errors were found." (the error
// log deleted) or the question whether to LIST the log; any answer but "N"
// starts LIST.COM on it, found in the current directory or along PATH.
void ShowSummaryAndOffer(const TesterSettings& settings, uint32_t linesRead, const ErrorLog& log);

}  // namespace quorin
