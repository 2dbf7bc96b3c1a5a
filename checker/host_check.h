// The settings check of a host directory: every line of KARDUN.CFG that the
// suite reads, its value and what the programs make of it (the paths
// resolved, the files and directories found, their owner and access for the
// host's owner, the outside programs on PATH), and for every problem one
// verdict that says what is wrong and how to fix it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// The owner of the host directory, as whom the programs are to run.
struct HostOwner {
  uid_t uid = 0;
  std::string name;           // the user's name, or "uid N"
  std::vector<gid_t> groups;  // the user's groups
};
HostOwner OwnerOf(const struct stat& hostDirectory);
// "quorin", or "uid 1234" for a user without a name.
std::string UserName(uid_t uid);

// Whether the owner may write (read) a file by its mode bits: as its user,
// through one of its groups, or as anyone else; root always may. A directory
// also needs its search bit.
bool WritableBy(const struct stat& status, const HostOwner& owner);
bool ReadableBy(const struct stat& status, const HostOwner& owner);

// What keeps a directory prefix (lines 28, 30 and 32) from naming a Linux
// directory: a drive letter, or a last character that is no separator (the
// file names would run on from it). "" when nothing does.
std::string PrefixProblem(std::string_view prefix);
// A drive letter in front of a path ("C:\QUORIN\").
bool HasDriveLetter(std::string_view path);

// A colour as the console shows it: "11 (light cyan)", "20 (red, blinking)"
// for a foreground; a background keeps its low 3 bits.
std::string ForegroundName(uint8_t colour);
std::string BackgroundName(uint8_t colour);

struct HostCheck {
  std::vector<std::string> report;    // what was found, a line each
  std::vector<std::string> problems;  // a verdict each: where, what, the fix
};
// Checks the host in the current directory. standIns is the directory of the
// stand-ins of this installation, offered for PATH when a program is missing
// ("" when it is not known).
HostCheck CheckHost(std::string_view standIns);

}  // namespace quorin
