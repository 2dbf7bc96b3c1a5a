/*
 * Runs programs under test as child processes and gives the tests around them their files, scratch
 * directories, tmpfs mounts and text splitting. Run and StartProgram both take the child's
 * environment from ProgramEnvironment; Run then feeds the input, drains both outputs on threads
 * and waits for the end, while StartProgram returns the pid at once and leaves the waiting to its
 * caller. Captured screen output goes through Snapshots, and LastScreen brings the last screen to
 * a fixed height. Setup failures of a run throw; a failed mount is reported in the TmpfsMount's
 * own fields instead.
 */
#include "host_fixture.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quorin_test {

std::string StagePath(const std::string& relative) {
#ifdef QUORIN_STAGE
  return std::string(QUORIN_STAGE) + "/" + relative;
#else
  return relative;
#endif
}

// mkdtemp replaces the X's in place, so path is taken from pattern only after the call; when it
// fails the constructor throws and the destructor does not run.
ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorin-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Line numbers count from 1 and lines not given hold "0": {2: "x"} with lineCount 3 gives "0",
// "x", "0", each with CR LF. Numbers outside 1 to lineCount are dropped.
std::string SettingsText(const std::map<int, std::string>& lines, int lineCount) {
  std::vector<std::string> rows(static_cast<size_t>(lineCount), "0");
  for (const auto& [number, text] : lines) {
    if (number >= 1 && number <= lineCount) rows[static_cast<size_t>(number - 1)] = text;
  }
  return CrLf(rows);
}

void WriteSettingsFile(const std::string& path, const std::map<int, std::string>& lines,
                       int lineCount) {
  WriteFile(path, SettingsText(lines, lineCount));
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// A final CR LF adds no empty line: "a\r\n" gives one line and "a\r\nb" gives two. A lone CR or LF
// stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Keeps each line's own ending, so the pieces joined give the bytes back. A CR ends a line, with
// the LF after it if there is one: "a\r\nb\rc" gives "a\r\n", "b\r" and "c". A lone LF ends
// nothing.
std::vector<std::string> RawLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t cr = bytes.find('\r', at);
    size_t end = cr == std::string::npos
                     ? bytes.size()
                     : cr + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? 2 : 1);
    lines.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return lines;
}

namespace {

// Debian's libfaketime, wherever its architecture puts it.
std::string FaketimeLibrary() {
  glob_t found;
  std::string library = "/usr/lib/faketime/libfaketime.so.1";
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    library = found.gl_pathv[0];
  }
  globfree(&found);
  return library;
}

// Reads a descriptor to its end on a thread of its own, so a child that
// writes much to both outputs never blocks.
void Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end comes only when every copy of the pipe's write end is closed, those inherited by the
    // program's own children included.
    if (n <= 0) break;
    into.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
}

}  // namespace

namespace {

// The environment of a program under test: this process's, with the
// options' variables and preloads.
std::vector<std::string> ProgramEnvironment(const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  // Laid over the inherited variables, so an option wins over a variable of the same name.
  for (const auto& [k, v] : options.env) env[k] = v;
  // libfaketime preloaded as such: its wrapper program names a semaphore
  // after its process number, and one left by a wrapper that was killed
  // makes a later wrapper of the same number refuse to start.
  std::vector<std::string> preloads;
  if (!options.preload.empty()) preloads.push_back(options.preload);
  if (!options.fakeTime.empty()) {
    preloads.push_back(FaketimeLibrary());
    // The "@" makes libfaketime start the clock at the given time and let it run on, rather than
    // freeze it.
    env["FAKETIME"] = "@" + options.fakeTime;
  }
  for (const std::string& library : preloads) {
    // Libraries go behind any inherited preload, options.preload before libfaketime; the loader
    // looks symbols up in that order.
    std::string& preload = env["LD_PRELOAD"];
    preload = preload.empty() ? library : preload + ":" + library;
  }
  if (!options.fakeTime.empty() || !options.preload.empty()) {
    // A preloaded library comes ahead of the sanitizer runtime; let it start.
    std::string& asan = env["ASAN_OPTIONS"];
    asan += asan.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  return envStrings;
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  std::vector<std::string> argv;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = ProgramEnvironment(options);

  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so a hung run is killed with its children
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] as well, or it would hold its own standard input open
    // and never read to an end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // _exit leaves the exit handlers and stdio buffers copied from the test process alone. 126
    // tells of a failed chdir, 127 of a failed execve.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.limitFileSize >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.limitFileSize);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> av, ev;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : envStrings) ev.push_back(e.data());
    ev.push_back(nullptr);
    // execve does not search PATH, so program must be a path; a relative one is resolved after the
    // chdir above.
    execve(av[0], av.data(), ev.data());
    _exit(127);
  }
  // While the parent kept the write ends of out and err open, the two readers would never see the
  // end of the outputs.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Set in the parent as well as in the child: whichever runs first, the group exists before the
  // watchdog may signal it.
  setpgid(pid, pid);
  RunResult result;
  // Kills the run's process group at the time limit, so a hang fails the
  // test instead of blocking it.
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (!finished) {
      // A timeoutSeconds of 0 or less means no limit.
      if (options.timeoutSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
        result.timedOut = true;
        kill(-pid, SIGKILL);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::thread outReader(Drain, out[0], std::ref(result.out));
  std::thread errReader(Drain, err[0], std::ref(result.err));
  // A program that ends without reading its input would otherwise kill the test process with
  // SIGPIPE; ignored, the write fails with EPIPE and the loop stops. The setting outlasts this
  // call.
  signal(SIGPIPE, SIG_IGN);
  const char* p = options.input.data();
  size_t left = options.input.size();
  while (left > 0) {
    ssize_t n = write(in[1], p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(in[1]);
  outReader.join();
  errReader.join();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Set only after the child is reaped, so the time limit also covers the feeding and draining
  // above. The join makes timedOut final before result is returned.
  finished = true;
  watchdog.join();
  // A death by signal is given as a shell does: SIGKILL (9) becomes 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Standard output and error share one open file, so both land in outputPath in the order written.
// No watchdog runs here: timeoutSeconds and limitFileSize are not applied, and the caller must
// reap the pid.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options, const std::string& outputPath) {
  std::vector<std::string> argv;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = ProgramEnvironment(options);
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : envStrings) ev.push_back(e.data());
  ev.push_back(nullptr);
  // The input is small: it waits in the pipe.
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) !=
                                    static_cast<ssize_t>(options.input.size())) {
    throw std::runtime_error("input too long for the pipe");
  }
  // Closed before the fork, so the child inherits no write end and reads the end of its input
  // right after the text.
  close(in[1]);
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot create " + outputPath);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in[0], 0);
    dup2(out, 1);
    dup2(out, 2);
    close(in[0]);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execve(av[0], av.data(), ev.data());
    _exit(127);
  }
  setpgid(pid, pid);
  close(in[0]);
  close(out);
  return pid;
}

// A line holding just a form feed closes a screen, and rows after the last one are left out:
// "a\nb\n\f\nc\n" gives the single screen {a, b}.
std::vector<std::vector<std::string>> Snapshots(const std::string& out) {
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line == "\f") {
      screens.push_back(rows);
      rows.clear();
    } else {
      rows.push_back(line);
    }
  }
  return screens;
}

void WriteExecutable(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  if (chmod(path.c_str(), 0755) != 0) throw std::runtime_error("cannot chmod " + path);
}

std::string FaultShimPath() {
#ifdef QUORIN_FAULT_SHIM
  return QUORIN_FAULT_SHIM;
#else
  return "";
#endif
}

// Does not throw when the mount fails, as it does without the privilege to mount: mounted then
// keeps its initial value and error says why.
TmpfsMount::TmpfsMount(const std::string& where, size_t bytes) : path(where), bytes_(bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  std::string data = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, data.c_str()) == 0) {
    mounted = true;
  } else {
    error = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  // A detached unmount succeeds even while a process still has files open there; the directory
  // itself stays.
  if (mounted) umount2(path.c_str(), MNT_DETACH);
}

namespace {

bool Remount(const std::string& path, size_t bytes, unsigned long flags, std::string& error) {
  std::string data = "size=" + std::to_string(bytes);
  if (mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | flags, data.c_str()) != 0) {
    error = std::string("cannot remount: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool TmpfsMount::MakeReadOnly() {
  return mounted && Remount(path, bytes_, MS_RDONLY, error);
}

bool TmpfsMount::MakeWritable() {
  // A remount replaces the mount's flags, so passing none takes MS_RDONLY away again.
  return mounted && Remount(path, bytes_, 0, error);
}

uint64_t FreeBytes(const std::string& path) {
  struct statvfs disk;
  if (statvfs(path.c_str(), &disk) != 0) return 0;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; the cast widens
  // it before the product. A failed statvfs gives 0, like a full disk.
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

std::vector<std::string> LastScreen(const std::string& out) {
  auto screens = Snapshots(out);
  if (screens.empty()) return std::vector<std::string>(25);
  auto rows = screens.back();
  // Shorter screens are padded with empty rows and longer ones cut, so callers can index rows 0 to
  // 24 without a check.
  rows.resize(25);
  return rows;
}

}  // namespace quorin_test
