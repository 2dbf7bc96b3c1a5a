// PKZIP.EXE stand-in: "PKZIP.EXE ARCHIVE FILE..." creates or updates the ZIP
// archive ARCHIVE (".ZIP" added when the name has no extension) with the
// files named after it, through the Info-ZIP zip program, quietly. An end
// signal is passed on to zip.
#include <signal.h>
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

volatile sig_atomic_t zipPid = 0;

// Told to end, PKZIP.EXE ends zip, which removes its temporary archive; a
// signal the terminal sent to the whole group has reached zip already.
void PassOn(int signalNumber, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  if (zipPid > 0) kill(zipPid, signalNumber);
}

void PassEndSignalsTo(pid_t zip) {
  zipPid = zip;
  struct sigaction action {};
  action.sa_sigaction = PassOn;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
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
  if (rc != 0) {
    std::fprintf(stderr, "PKZIP.EXE: cannot start zip: %s\n", std::strerror(rc));
    return 1;
  }
  PassEndSignalsTo(pid);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
