// PKZIP.EXE stand-in: "PKZIP.EXE ARCHIVE FILE..." creates or updates the ZIP
// archive ARCHIVE (".ZIP" added when the name has no extension) with the
// files named after it, through the Info-ZIP zip program, quietly.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool HasExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: PKZIP.EXE archive file...\n");
    return 2;
  }
  std::string archive = argv[1];
  if (!HasExtension(archive)) archive += ".ZIP";

  // -q quiet, -X no extra attributes, -D no directory entries; "--" ends the
  // options so a file name can never be taken for one.
  std::vector<std::string> args = {"zip", "-q", "-X", "-D", archive, "--"};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  // zip reads "--" only after the archive name as the end of options.
  std::vector<char*> av;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawnp(&pid, "zip", nullptr, nullptr, av.data(), environ);
  if (rc != 0) {
    std::fprintf(stderr, "PKZIP.EXE: cannot start zip: %s\n", std::strerror(rc));
    return 1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
