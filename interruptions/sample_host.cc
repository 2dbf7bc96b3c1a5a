/*
 * Prepares throwaway copies of a sample directory, runs the programs on them, and reduces the
 * resulting files to name-to-content maps that can be compared. Normal and held runs share
 * HostOptions, so both see the same directory, search path and clock. For an interrupted run, this
 * process first becomes a subreaper, then starts the program, waits for the hold, signals,
 * releases the hold, and reaps first the program and then whatever it left behind. That order
 * matters, because the last wait takes any child's status.
 */
#include "sample_host.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "file_holders.h"

namespace interruptions {

namespace {

const std::string kFakeTime = "2026-12-21 10:00:00";
constexpr auto kEndLimit = std::chrono::seconds(30);
const char kSystemName[] = "Quorin\u2588Demo\u2588BBS";

Program SolbraneWith(const std::string& name, const std::string& threshold) {
  // Builds one slash-separated argument in which each doubled backslash is a single one: Earlier
  // with threshold 1 gives 1/LOGS\TRANSFER.LOG/TEXT\/Earlier/11/1/1.
  return {"solbrane", {"1/LOGS\\TRANSFER.LOG/TEXT\\/" + name + "/11/1/" + threshold}, ""};
}

bool IsZip(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The length test keeps the subtraction from wrapping below zero, and leaves a file named just
  // .zip to be compared by its raw bytes.
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".ZIP") == 0;
}

std::string ZipContent(const std::string& path) {
  quorin_test::RunOptions options;
  options.timeoutSeconds = 30;
  quorin_test::RunResult names = quorin_test::Run("/usr/bin/unzip", {"-Z1", path}, options);
  quorin_test::RunResult bytes = quorin_test::Run("/usr/bin/unzip", {"-p", path}, options);
  // The exit codes are part of the content, so an archive that unzip fails on differs from one it
  // reads, even where the output is the same.
  return "zip " + std::to_string(names.exitCode) + " " + names.out + "\n" +
         std::to_string(bytes.exitCode) + " " + bytes.out;
}

// The parent of a process, from /proc; -1 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  std::string stat = quorin_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or parentheses, so parsing
  // starts after the last one: "12 (a) b) S 7" yields state S and parent 7.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  char state = 0;
  int parent = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

}  // namespace

const Program& Keldrova() {
  // Each page's key from the end of the input.
  static const Program program{"keldrova", {}, ""};
  return program;
}

const Program& Mossgard() {
  static const Program program{"mossgard", {"14"}, ""};
  return program;
}

const Program& Pirkeld() {
  static const Program program{"pirkeld", {}, "n"};
  return program;
}

const Program& Tolvena() {
  static const Program program{"tolvena", {}, ""};
  return program;
}

const Program& Solbrane() {
  static const Program program = SolbraneWith(kSystemName, "2");
  return program;
}

quorin_test::RunOptions HostOptions(const std::string& host) {
  quorin_test::RunOptions options;
  options.directory = host;
  options.env["PATH"] = quorin_test::StagePath("libexec/quorin") + ":/usr/bin:/bin";
  options.fakeTime = kFakeTime;
  // The files' times as the kernel keeps them: a run's journal records
  // them for the next run, whose faked clock starts anew.
  options.env["NO_FAKE_STAT"] = "1";
  options.timeoutSeconds = 60;
  return options;
}

quorin_test::RunResult RunOn(const Program& program, const std::string& host) {
  quorin_test::RunOptions options = HostOptions(host);
  options.input = program.input;
  return quorin_test::Run(quorin_test::StagePath("bin/" + program.name), program.args, options);
}

void MakeHost(const std::string& path) {
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", path,
                        std::filesystem::copy_options::recursive);
  quorin_test::WriteFile(path + "/DIR.ERR", "An error log of an earlier run\r\n");
  quorin_test::RunResult earlier = RunOn(SolbraneWith("Earlier", "1"), path);
  if (earlier.exitCode != 0) throw std::runtime_error("SOLBRANE's earlier run: " + earlier.err);
}

Files Snapshot(const std::string& host) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), host).string();
    files[name] = IsZip(name) ? ZipContent(entry.path()) : quorin_test::ReadFile(entry.path());
  }
  return files;
}

std::vector<std::string> Differences(const Files& a, const Files& b) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : a) names.insert(name);
  for (const auto& [name, bytes] : b) names.insert(name);
  std::vector<std::string> differ;
  for (const std::string& name : names) {
    auto x = a.find(name), y = b.find(name);
    // A file present on one side only counts as different even when it is empty, which comparing
    // contents alone would miss.
    if (x == a.end() || y == b.end() || x->second != y->second) differ.push_back(name);
  }
  return differ;
}

void AdoptOrphans() {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("no subreaper");
}

bool WaitForEnd(pid_t pid, int& status) {
  auto end = std::chrono::steady_clock::now() + kEndLimit;
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    // A result of 0 means still running. An error such as an already reaped pid also keeps
    // polling, so it costs the full limit and returns false.
    if (got == pid) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool WaitForOrphans() {
  auto end = std::chrono::steady_clock::now() + kEndLimit;
  for (;;) {
    pid_t got = waitpid(-1, nullptr, WNOHANG);
    if (got < 0 && errno == ECHILD) return true;
    // Another child may be ready too, so look again without sleeping.
    if (got > 0) continue;
    if (std::chrono::steady_clock::now() > end) {
      for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Names that are not numbers, such as "self", become 0 and are skipped.
        pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid > 0 && getpgid(pid) >= 0 && ParentOf(pid) == getpid()) kill(pid, SIGKILL);
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool SignalWhileHeld(const Program& program, const std::string& host, const std::string& hold,
                     int signalNumber, bool group) {
  AdoptOrphans();
  quorin_test::ScratchDir meeting;
  quorin_test::RunOptions options = HostOptions(host);
  options.input = program.input;
  options.preload = quorin_test::FaultShimPath();
  options.env["QUORIN_FAULT_HOLD"] = hold;
  options.env["QUORIN_FAULT_HOLD_DIR"] = meeting.path;
  pid_t pid = quorin_test::StartProgram(quorin_test::StagePath("bin/" + program.name), program.args,
                                        options, meeting / "output");
  int status = 0;
  bool ended = false;
  bool held = quorin_test::WaitUntil(
      [&] {
        // Once waitpid has reaped the run, asking again would fail, so ended remembers it and
        // status keeps its value.
        ended = ended || waitpid(pid, &status, WNOHANG) == pid;
        return ended || quorin_test::Exists(meeting / "held");
      },
      30000);
  // A reaped pid may already belong to another process, so it must not be signalled. A negative
  // pid addresses the whole process group.
  if (!ended) kill(group ? -pid : pid, signalNumber);
  // Written only after the signal is sent, so that the signal arrives while the call is still
  // held.
  quorin_test::WriteFile(meeting / "go", "");
  // Must come before WaitForOrphans, which would otherwise reap the program itself and discard its
  // status.
  if (!ended) WaitForEnd(pid, status);
  WaitForOrphans();
  return held && !ended;
}

}  // namespace interruptions
