// PKZIP.EXE stand-in: "PKZIP.EXE ARCHIVE FILE..." creates or updates the ZIP
// archive ARCHIVE (".ZIP" added when the name has no extension) with the
// files named after it, through the Info-ZIP zip program, quietly. An end
// signal is passed on to zip. zip's temporary archive goes into a directory
// of this run's own beside the archive ("PKZIP-" pid "." six characters),
// removed when zip ends in any way; one a killed earlier run left, whose
// process no longer exists, is removed before zip starts.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "end_signals.h"

extern char** environ;

namespace {

bool HasExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

constexpr char kTemporaryPrefix[] = "PKZIP-";

// The directory the archive is made in: zip renames its temporary from
// there, on the same file system.
std::string ArchiveDirectory(const std::string& archive) {
  size_t slash = archive.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : archive.substr(0, slash);
}

// The pid in a temporary directory's name ("PKZIP-1234.Ab3dEf"); 0 when the
// name is not one.
pid_t TemporaryOwner(const std::string& name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (name.compare(0, prefix, kTemporaryPrefix) != 0) return 0;
  size_t dot = name.find('.', prefix);
  if (dot == prefix || dot == std::string::npos || name.size() != dot + 7) return 0;
  if (name.find_first_not_of("0123456789", prefix) != dot) return 0;
  long pid = std::strtol(name.c_str() + prefix, nullptr, 10);
  return pid > 0 && pid <= 0x3fffffff ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary directories of earlier runs whose process is gone.
// One of a live process (another archive being made) is left alone.
void RemoveLeftTemporaries(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    pid_t owner = TemporaryOwner(it->path().filename().string());
    if (owner == 0 || !it->is_directory(error)) continue;
    if (kill(owner, 0) != 0 && errno == ESRCH) fs::remove_all(it->path(), error);
  }
}

volatile sig_atomic_t zipPid = 0;

// Told to end, PKZIP.EXE ends zip, which removes its temporary archive; a
// signal the terminal sent to the whole group has reached zip already.
void PassOn(int signalNumber, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  if (zipPid > 0) kill(zipPid, signalNumber);
}

void PassEndSignalsTo(pid_t zip) {
  zipPid = zip;
  HandleEndSignals(PassOn);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: PKZIP.EXE archive file...\n");
    return 2;
  }
  std::string archive = argv[1];
  if (!HasExtension(archive)) archive += ".ZIP";

  const std::string directory = ArchiveDirectory(archive);
  RemoveLeftTemporaries(directory);
  std::string temporary = directory + "/" + kTemporaryPrefix + std::to_string(getpid()) + ".XXXXXX";
  if (mkdtemp(temporary.data()) == nullptr) {
    std::fprintf(stderr, "PKZIP.EXE: cannot make a temporary directory in %s: %s\n",
                 directory.c_str(), std::strerror(errno));
    return 1;
  }

  // -q quiet, -X no extra attributes, -D no directory entries, -b the
  // temporary's directory; "--" ends the options so a file name can never
  // be taken for one.
  std::vector<std::string> args = {"zip", "-q", "-X", "-D", "-b", temporary, archive, "--"};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  // zip reads "--" only after the archive name as the end of options.
  std::vector<char*> av;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);

  // An end signal in this moment waits until zip is known; zip itself
  // starts with none blocked.
  sigset_t ends, previous;
  sigemptyset(&ends);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ends, signalNumber);
  sigprocmask(SIG_BLOCK, &ends, &previous);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &previous);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc = posix_spawnp(&pid, "zip", nullptr, &attributes, av.data(), environ);
  posix_spawnattr_destroy(&attributes);
  std::error_code ignored;
  if (rc != 0) {
    std::filesystem::remove_all(temporary, ignored);
    std::fprintf(stderr, "PKZIP.EXE: cannot start zip: %s\n", std::strerror(rc));
    return 1;
  }
  PassEndSignalsTo(pid);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  std::filesystem::remove_all(temporary, ignored);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
