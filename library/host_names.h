// The names a run creates, renames, deletes and reads, compared as the host
// sees them: two names are one file when they lead to one file (letter case,
// "." and "..", symlinks and hard links resolved), or would once created.
// Every program compares the names of its run with this before it changes
// anything, so no output is ever written over an input or another output.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

// True when both paths (as the host writes them) are one file: both exist
// and have one device and inode, or their full paths, with the symlinks of
// what exists resolved, differ only in letter case.
bool SameHostFile(std::string_view a, std::string_view b);

// A name of the run. Names of one group are one thing of the run (a file and
// the temporary it is written under) and are not compared with each other.
struct RunFile {
  std::string path;   // as the host writes it
  std::string shown;  // as a message names it
  int group = 0;
};

// The first pair, in the order of the list, of two names of different groups
// that are one file: first < second. False when there is none.
bool FindNameClash(std::span<const RunFile> files, size_t& first, size_t& second);

// Stops the run before anything has changed when two names clash:
// "I can't use <second>!  It is the same file as <first>." (exit code 1).
void RefuseNameClashes(std::span<const RunFile> files);

}  // namespace quorin
