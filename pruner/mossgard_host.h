// The pieces of a scratch host that MOSSGARD's end-to-end tests share: its
// settings file and the logon line of a call.
#pragma once

#include <string>

#include "host_fixture.h"

namespace mossgard_test {

// KARDUN.CFG of 120 lines: colours, the log directory (28, the current one),
// the backup prefix (30), the number of
// further node logs (70), the title colours (116, 117).
inline std::string Settings(const std::string& backupPrefix, int nodeLogs) {
  return quorin_test::SettingsText({{14, "7"},
                                    {15, "1"},
                                    {28, ""},
                                    {30, backupPrefix},
                                    {46, "6"},
                                    {47, "7"},
                                    {70, std::to_string(nodeLogs)},
                                    {116, "4"},
                                    {117, "15"}},
                                   120);
}

inline std::string Logon(const std::string& date, const std::string& time) {
  return "JOHN DOE, TOWN      " + date + " @ " + time + "   9600 ANSI";
}

}  // namespace mossgard_test
