#include "host_names.h"

#include <filesystem>
#include <system_error>

#include "frame.h"
#include "system.h"

namespace quorin {

namespace {

// Links followed before a name counts as unresolvable (as the system's own
// limit).
constexpr int kMaxLinkHops = 40;

// The full path with the symlinks of its existing part resolved; the part
// that does not exist yet keeps its spelling. A link to a file not made yet
// leads to where that file will be made: writing through it creates that.
std::string ResolvedPath(std::string_view path) {
  std::string full = platform::FullPath(path);
  std::error_code error;
  for (int hops = 0; hops < kMaxLinkHops && std::filesystem::is_symlink(full, error) &&
                     !std::filesystem::exists(full, error);
       ++hops) {
    std::filesystem::path target = std::filesystem::read_symlink(full, error);
    if (error) break;
    full = platform::FullPath((std::filesystem::path(full).parent_path() / target).string());
  }
  std::filesystem::path resolved = std::filesystem::weakly_canonical(full, error);
  return error ? full : resolved.string();
}

}  // namespace

bool SameHostFile(std::string_view a, std::string_view b) {
  if (platform::SameFile(platform::HostPath(a), platform::HostPath(b))) return true;
  return platform::NamesEqualIgnoringCase(ResolvedPath(a), ResolvedPath(b));
}

bool FindNameClash(std::span<const RunFile> files, size_t& first, size_t& second) {
  for (size_t j = 1; j < files.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (files[i].group == files[j].group) continue;
      if (SameHostFile(files[i].path, files[j].path)) {
        first = i;
        second = j;
        return true;
      }
    }
  }
  return false;
}

void RefuseNameClashes(std::span<const RunFile> files) {
  size_t first = 0, second = 0;
  if (!FindNameClash(files, first, second)) return;
  FatalStop({"", "I can't use " + files[second].shown + "!  It is the same file as " +
                     files[first].shown + "."});
}

}  // namespace quorin
