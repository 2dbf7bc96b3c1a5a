// The order the host's sorter leaves a file listing in: the header and ruler
// lines first, then description lines that stand before the first entry, then
// every block (an entry line or the date line with the description lines that
// follow it) in ascending order of its 12-character key, equal keys in their
// old order.
#pragma once

#include <string>
#include <vector>

namespace sorter {

// Sorts the lines of a listing (without their line ends).
std::vector<std::string> SortListingLines(const std::vector<std::string>& lines);

}  // namespace sorter
