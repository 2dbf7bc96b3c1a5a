// The escape sequences terminals send for the PC's extended keys.
#pragma once

#include <string_view>

namespace platform::detail {

// The scan code for the bytes after ESC (such as "[A", "OP", "[15~",
// "[1;5C"); 0 when the sequence names no key the PC has.
int ScanCodeOfSequence(std::string_view sequence);
// True once the bytes after ESC form a whole sequence (or cannot become one).
bool SequenceComplete(std::string_view sequence);

}  // namespace platform::detail
