// The stop signals end to end. SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to
// a program alone, at one moment of its run: at each kind of safe point of
// the library (driven by library_frame_stops), in the middle of the scans
// of the installed programs (their reads slowed by the fault shim), at a
// key wait, while an outside program runs, in a call that blocks, and at
// random moments of a TOLVENA run. Each run must end with exit code 128 +
// the signal's number, one line on standard error, no temporary file left
// and no process of the run still running.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "host_snapshot.h"

extern char** environ;

namespace {

using quorin_test::Exists;
using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::StagePath;
using quorin_test::WriteExecutable;
using quorin_test::WriteFile;
using Clock = std::chrono::steady_clock;

const char kSolbraneParameter[] = "1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin\u2588Demo\u2588BBS/11/1/2";

std::string Name(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGQUIT";
  }
}

// --- a program run in the background, signalled at a moment ---

struct Launch {
  std::string directory;
  std::map<std::string, std::string> env;
  std::string input;  // written at the start; standard input then stays open
  bool faultShim = false;
};

struct Background {
  pid_t pid = -1;
  int input = -1;  // the program's standard input: held open, nothing written
  std::string outPath, errPath;
  Clock::time_point signalled;
};

struct Ended {
  int exitCode = -1;  // exit code, or 128 + the signal that ended it
  std::string out, err;
  double secondsAfterSignal = 0;
  bool timedOut = false;
};

// Starts the program in a process group of its own, standard output and
// error into files of the scratch directory.
void Start(Background& run, const ScratchDir& scratch, const std::string& program,
           const std::vector<std::string>& args, const Launch& setup) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : setup.env) env[name] = value;
  if (setup.faultShim) {
    env["LD_PRELOAD"] = quorin_test::FaultShimPath();
    env["ASAN_OPTIONS"] +=
        env["ASAN_OPTIONS"].empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
  }
  std::vector<std::string> envStrings, argv = {program};
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  argv.insert(argv.end(), args.begin(), args.end());
  run.outPath = scratch / "stdout";
  run.errPath = scratch / "stderr";
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  run.pid = fork();
  ASSERT_GE(run.pid, 0);
  if (run.pid == 0) {
    setpgid(0, 0);
    int out = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(run.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in[0], 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
    std::vector<char*> av, ev;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : envStrings) ev.push_back(e.data());
    ev.push_back(nullptr);
    execve(av[0], av.data(), ev.data());
    _exit(127);
  }
  setpgid(run.pid, run.pid);
  close(in[0]);
  run.input = in[1];
  if (!setup.input.empty()) {
    ASSERT_EQ(write(run.input, setup.input.data(), setup.input.size()),
              static_cast<ssize_t>(setup.input.size()));
  }
}

bool Running(const Background& run) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Signal(Background& run, int signalNumber) {
  run.signalled = Clock::now();
  kill(run.pid, signalNumber);  // the program alone, not its group
}

// Waits for the end (its process group killed after the time limit).
Ended Finish(Background& run, int timeoutMs = 30000) {
  Ended ended;
  int status = 0;
  if (!WaitUntil([&] { return waitpid(run.pid, &status, WNOHANG) == run.pid; }, timeoutMs)) {
    ended.timedOut = true;
    kill(-run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
  }
  ended.secondsAfterSignal = std::chrono::duration<double>(Clock::now() - run.signalled).count();
  if (run.input >= 0) close(run.input);
  run.input = -1;
  ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.out = ReadFile(run.outPath);
  ended.err = ReadFile(run.errPath);
  return ended;
}

// True when the process holds a file of that name open.
bool HoldsOpen(pid_t pid, const std::string& name) {
  std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(dir.c_str());
  if (fds == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(fds)) {
    char target[4096];
    ssize_t n = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string path(target, static_cast<size_t>(n));
    found = found || path.substr(path.rfind('/') + 1) == name;
  }
  closedir(fds);
  return found;
}

// Gone: no such process, or only its exit status left for its parent.
bool Gone(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t nameEnd = stat.rfind(')');
  return stat.empty() || (nameEnd != std::string::npos && stat.substr(nameEnd + 2, 1) == "Z");
}

// The pids an outside program's script wrote (itself and its background job).
void ExpectGone(const std::vector<std::string>& pidFiles) {
  for (const std::string& file : pidFiles) {
    pid_t pid = std::atoi(ReadFile(file).c_str());
    ASSERT_GT(pid, 0) << file;
    EXPECT_TRUE(WaitUntil([&] { return Gone(pid); }, 3000)) << file << " " << pid << " still runs";
  }
}

// An outside program that keeps running: it writes its first argument's
// file when asked (a cut output), starts a background job, notes both pids
// and says it is ready.
std::string SlowOutsideProgram(const std::string& bin, const std::string& name, bool writesOutput) {
  std::string path = bin + "/" + name;
  WriteExecutable(path, std::string("#!/bin/sh\n") +
                            (writesOutput ? "printf 'cut' > \"$2\"\n" : "") +
                            "echo $$ > \"$QUORIN_TEST_PIDS/outside.pid\"\n"
                            "sleep 30 &\n"
                            "echo $! > \"$QUORIN_TEST_PIDS/job.pid\"\n"
                            ": > \"$QUORIN_TEST_PIDS/outside.ready\"\n"
                            "wait\n");
  return path;
}

void ExpectStoppedBy(const Ended& ended, int signalNumber, const std::string& command) {
  EXPECT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.exitCode, 128 + signalNumber) << ended.err;
  EXPECT_EQ(ended.err, command + ": stopped by " + Name(signalNumber) + "\n");
}

// --- the library's safe points ---

TEST(StopSignals, EachSafePointOfTheLibraryStopsTheRun) {
  struct Moment {
    const char* mode;
    bool blocked;  // no safe point comes: the watcher ends the run
  };
  const Moment moments[] = {
      {"wait", false}, {"progress", false}, {"run", false}, {"end", false}, {"blocked", true}};
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(moment.mode) + " " + Name(signalNumber));
      ScratchDir scratch;
      std::string temporary = scratch / "HALF.$$$";
      WriteFile(temporary, "half written");
      Launch setup;
      setup.directory = scratch.path;
      setup.env["QUORIN_TEST_CLEANUP"] = temporary;
      setup.env["QUORIN_TEST_READY"] = scratch / "ready";
      setup.env["QUORIN_TEST_PIDS"] = scratch.path;
      std::vector<std::string> args = {moment.mode};
      std::string ready = scratch / "ready";
      if (std::string(moment.mode) == "run") {
        args.push_back(SlowOutsideProgram(scratch.path, "OUTSIDE.EXE", false));
        args.push_back("ARGUMENT");
        ready = scratch / "outside.ready";
      }
      if (std::string(moment.mode) == "end") args.push_back(std::to_string(signalNumber));
      Background run;
      Start(run, scratch, QUORIN_FRAME_STOPS, args, setup);
      if (std::string(moment.mode) != "end") {
        ASSERT_TRUE(WaitUntil([&] { return Exists(ready); }, 10000));
        Signal(run, signalNumber);
      }
      Ended ended = Finish(run);
      ExpectStoppedBy(ended, signalNumber, "keldrova");
      EXPECT_FALSE(Exists(temporary)) << "the stop cleanup did not run";
      // A stop at a safe point gives the screen back with its last picture;
      // the watcher's end only puts the terminal right.
      bool lastPicture = ended.out.size() >= 2 && ended.out.substr(ended.out.size() - 2) == "\f\n";
      EXPECT_EQ(lastPicture, !moment.blocked) << ended.out;
      // Only the signal that comes when nothing but the end is left lets
      // the mode finish its work ("done").
      EXPECT_EQ(ended.out.find("done") != std::string::npos, std::string(moment.mode) == "end");
      if (moment.blocked) {
        EXPECT_GE(ended.secondsAfterSignal, 0.9);
      }
      if (std::string(moment.mode) == "run") {
        ExpectGone({scratch / "outside.pid", scratch / "job.pid"});
      }
    }
  }
}

// --- the installed programs ---

std::string ProgramPath(const std::string& first) {
  return (first.empty() ? "" : first + ":") + StagePath("libexec/quorin") + ":" + StagePath("bin") +
         ":/usr/bin:/bin";
}

// A copy of the sample host whose big files are made bigger, so that with
// reads slowed to 150 ms each a scan takes a second or more. Beside it (in
// scratch) the run's outputs, its outside programs and what they note.
struct Host {
  ScratchDir scratch;
  std::string dir, bin;
  Host() {
    dir = scratch / "host";
    bin = scratch / "bin";
    std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", dir,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(bin);
    Grow("DIR", 2, "PADDING  TXT    1234 12-01-26  Sysop  A file of the grown listing\r\n", 8000);
    Grow("CALLERS", 0, ReadFile(dir + "/CALLERS"), 16);
    Grow("LOGS/TRANSFER.LOG", 0, ReadFile(dir + "/LOGS/TRANSFER.LOG"), 100);
  }
  // Adds copies of text after the file's first `keep` lines.
  void Grow(const std::string& name, int keep, const std::string& text, int copies) {
    std::string old = ReadFile(dir + "/" + name);
    size_t at = 0;
    for (int i = 0; i < keep; ++i) at = old.find("\r\n", at) + 2;
    std::string grown = old.substr(0, at);
    for (int i = 0; i < copies; ++i) grown += text;
    WriteFile(dir + "/" + name, grown + old.substr(at));
  }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

// Every file of the host, by its path below it.
quorin_test::HostFiles Files(const Host& host) {
  quorin_test::SnapshotOptions files;
  files.filesOnly = true;
  files.followLinks = true;
  return quorin_test::ReadHost(host.dir, files);
}

struct Case {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string slowFile;                    // reads of it slowed; "" none
  std::map<std::string, std::string> env;  // added to the environment
  std::string input;                       // keys; standard input stays open after them
  std::string outside;                     // an outside program of that name that keeps running
  std::function<void(const Host&)> prepare;
  std::function<bool(const Host&, pid_t)> moment;  // when the signal goes
  int delayMs = 0;                                 // after the moment
  std::vector<std::string> unchanged;              // files of the host the stop leaves as they were
  std::function<void(const Host&)> check;
  bool blocked = false;  // no safe point comes: ended by the watcher
};

void RunCase(const Case& c, int signalNumber) {
  SCOPED_TRACE(c.name + " " + Name(signalNumber));
  Host host;
  if (c.prepare) c.prepare(host);
  Launch setup;
  setup.directory = host.dir;
  setup.env = c.env;
  setup.env["PATH"] = ProgramPath(c.outside.empty() ? "" : host.bin);
  setup.env["QUORIN_TEST_PIDS"] = host.scratch.path;
  setup.input = c.input;
  if (!c.outside.empty()) SlowOutsideProgram(host.bin, c.outside, c.outside == "GOLMIRA2.COM");
  if (!c.slowFile.empty()) {
    setup.faultShim = true;
    setup.env["QUORIN_FAULT_SLOW"] = c.slowFile;
    setup.env["QUORIN_FAULT_SLOW_MS"] = "150";
  }
  if (setup.env.count("QUORIN_FAULT_HOLD")) {
    setup.faultShim = true;
    setup.env["QUORIN_FAULT_HOLD_DIR"] = host.scratch.path;
  }
  const std::map<std::string, std::string> before = Files(host);
  Background run;
  Start(run, host.scratch, StagePath("bin/" + c.program), c.args, setup);
  ASSERT_TRUE(WaitUntil([&] { return c.moment(host, run.pid) || !Running(run); }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
  ASSERT_TRUE(Running(run)) << "the run ended before its moment: " << ReadFile(run.errPath);
  Signal(run, signalNumber);
  Ended ended = Finish(run);
  ExpectStoppedBy(ended, signalNumber, c.program);
  if (c.blocked) {
    EXPECT_GE(ended.secondsAfterSignal, 0.9);
  }
  EXPECT_LT(ended.secondsAfterSignal, 8);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host.dir)) {
    std::string file = entry.path().filename().string();
    EXPECT_EQ(file.find(".$$$"), std::string::npos) << entry.path();
    EXPECT_NE(file, "DIRTEMP.TMP");
  }
  for (const std::string& name : c.unchanged) {
    auto old = before.find(name);
    ASSERT_NE(old, before.end()) << name;
    EXPECT_EQ(ReadFile(host / name), old->second) << name << " changed";
  }
  if (!c.outside.empty()) {
    ExpectGone({host.scratch / "outside.pid", host.scratch / "job.pid"});
  }
  if (c.check) c.check(host);
}

void RunCases(const std::vector<Case>& cases,
              const std::vector<int>& signals = {SIGINT, SIGTERM, SIGHUP}) {
  for (const Case& c : cases) {
    for (int signalNumber : signals) RunCase(c, signalNumber);
  }
}

auto Holds(const std::string& name) {
  return [name](const Host&, pid_t pid) { return HoldsOpen(pid, name); };
}

auto Shows(const std::string& text) {
  return [text](const Host& host, pid_t) {
    return ReadFile(host.scratch / "stdout").find(text) != std::string::npos;
  };
}

bool OutsideRuns(const Host& host, pid_t) {
  return Exists(host.scratch / "outside.ready");
}

bool Held(const Host& host, pid_t) {
  return Exists(host.scratch / "held");
}

const std::string kOldLog = "an earlier run's error log\r\n";

void WriteOldLog(const Host& host) {
  WriteFile(host / "DIR.ERR", kOldLog);
}

TEST(StopSignals, PirkeldInItsScanAtItsQuestionAndInTheViewer) {
  Case scan;
  scan.name = "scan";
  scan.program = "pirkeld";
  scan.slowFile = "DIR";
  scan.env = {{"QUORIN_THREADS", "1"}};
  scan.prepare = WriteOldLog;
  scan.moment = Holds("DIR.ERR.$$$");
  scan.delayMs = 400;  // past the first look at the header lines
  scan.unchanged = {"DIR", "DIR.ERR"};
  Case threads = scan;
  threads.name = "scan on 4 threads";
  threads.env = {{"QUORIN_THREADS", "4"}, {"QUORIN_CHUNK_BYTES", "16384"}};
  // At the question the log is complete and in place.
  Case question;
  question.name = "question";
  question.program = "pirkeld";
  question.prepare = WriteOldLog;
  question.moment = Shows("/n)?");
  question.unchanged = {"DIR"};
  question.check = [](const Host& host) {
    EXPECT_NE(ReadFile(host / "DIR.ERR").find("WARNING!"), std::string::npos);
  };
  Case viewer = question;
  viewer.name = "viewer";
  viewer.input = "y";
  viewer.outside = "LIST.COM";
  viewer.moment = OutsideRuns;
  RunCases({scan, threads, question, viewer});
}

TEST(StopSignals, SolbraneInItsScanAndStuckInAWrite) {
  auto oldOutputs = [](const Host& host) {
    WriteFile(host / "TEXT/SOLBRANE.TXT", "an earlier list\r\n");
    WriteFile(host / "TEXT/TOPTEN.IND", "earlier records");
    WriteFile(host / "INDEX/TOPTEN.IND", "earlier records");
  };
  Case scan;
  scan.name = "scan";
  scan.program = "solbrane";
  scan.args = {kSolbraneParameter};
  scan.slowFile = "TRANSFER.LOG";
  scan.env = {{"QUORIN_THREADS", "1"}};
  scan.prepare = oldOutputs;
  scan.moment = Holds("TRANSFER.LOG");
  scan.delayMs = 300;
  scan.unchanged = {"TEXT/SOLBRANE.TXT", "TEXT/TOPTEN.IND", "INDEX/TOPTEN.IND",
                    "LOGS/TRANSFER.LOG"};
  // A write that never comes back: the shim holds it for a minute.
  Case stuck = scan;
  stuck.name = "stuck in the write of line 32's TOPTEN.IND.$$$";
  stuck.slowFile = "";
  stuck.env = {{"QUORIN_FAULT_HOLD", "write:TOPTEN.IND.$$$"}};
  stuck.moment = Held;
  stuck.delayMs = 0;
  stuck.blocked = true;
  RunCases({scan, stuck});
}

TEST(StopSignals, KeldrovaAndMossgardInTheirScans) {
  Case keldrova;
  keldrova.name = "keldrova's scan, writing a web page";
  keldrova.program = "keldrova";
  keldrova.args = {"--html", "stats.html"};
  keldrova.slowFile = "CALLERS";
  keldrova.env = {{"QUORIN_THREADS", "1"}};
  keldrova.prepare = [](const Host& host) {
    WriteFile(host / "STATGRAF.DAT", "12-01-26  500\r\n");
    WriteFile(host / "stats.html", "yesterday's page");
  };
  keldrova.moment = Holds("CALLERS");
  keldrova.delayMs = 300;
  keldrova.unchanged = {"CALLERS", "STATGRAF.DAT", "stats.html"};
  Case mossgard;
  mossgard.name = "mossgard's rebuild";
  mossgard.program = "mossgard";
  mossgard.args = {"14"};
  mossgard.slowFile = "CALLERS.BAK";
  mossgard.moment = Holds("CALLERS.$$$");
  mossgard.delayMs = 200;
  mossgard.unchanged = {"CALLERS", "CALLERS.1"};
  // A log large enough to be read ahead by a thread of its own while its
  // backup is written: the stop removes the half copy, the old backup stays.
  Case backup;
  backup.name = "mossgard's backup copy";
  backup.program = "mossgard";
  backup.args = {"14"};
  backup.slowFile = "CALLERS";
  backup.prepare = [](const Host& host) {
    const std::string log = ReadFile(host / "CALLERS");
    std::string grown;
    for (int i = 0; i < 40; ++i) grown += log;
    WriteFile(host / "CALLERS", grown);
  };
  backup.moment = Holds("CALLERS.BAK.$$$");
  backup.delayMs = 300;
  backup.unchanged = {"CALLERS", "CALLERS.1", "BACKUP/CALLERS.BAK"};
  backup.check = [](const Host& host) {
    EXPECT_GE(std::filesystem::file_size(host / "CALLERS"), 16u << 20);
  };
  RunCases({keldrova, mossgard, backup});
}

TEST(StopSignals, TolvenaWhileItsSorterRunsAndInItsUpdatePass) {
  // The sorter has written part of the sorted listing: it goes with the
  // stop; the listing is still there, the backup holds it with the uploads,
  // and the journal tells the next run to finish the job.
  Case sorter;
  sorter.name = "sorter";
  sorter.program = "tolvena";
  sorter.outside = "GOLMIRA2.COM";
  sorter.moment = OutsideRuns;
  sorter.check = [](const Host& host) {
    EXPECT_TRUE(Exists(host / "DIR"));
    EXPECT_FALSE(Exists(host / "DIRSORT.TMP"));
    EXPECT_TRUE(Exists(host / "DIR.BAK"));
    EXPECT_TRUE(Exists(host / "UPLOAD.BAK"));
    EXPECT_TRUE(Exists(host / "TOLVENA.JNL"));
  };
  // The listing is sorted and archived, not refreshed.
  Case update;
  update.name = "update pass";
  update.program = "tolvena";
  update.slowFile = "DIR";
  update.moment = Holds("DIRTEMP.TMP");
  update.delayMs = 200;
  update.check = [](const Host& host) {
    EXPECT_TRUE(Exists(host / "DIR"));
    EXPECT_TRUE(Exists(host / "DIR.ZIP"));
  };
  RunCases({sorter, update});
  // Ctrl-\ used to be ignored while an outside program ran.
  RunCases({sorter}, {SIGQUIT});
}

// SIGINT to TOLVENA alone at random moments of its run, from its first
// millisecond to near its end: it never ends with exit code 0, and every
// upload entry is still in the listing, its backup, UPLOAD.DIR or
// UPLOAD.BAK.
TEST(StopSignals, TolvenaInterruptedAtRandomMomentsNeverSucceeds) {
  auto names = [](const std::string& text) {
    std::vector<std::string> keys;
    for (const std::string& line : quorin_test::SplitCrLf(text)) {
      if (!line.empty() && line[0] != ' ') keys.push_back(line.substr(0, 12));
    }
    return keys;
  };
  auto runOnce = [](Host& host, Background& run) {
    Launch setup;
    setup.directory = host.dir;
    setup.env["PATH"] = ProgramPath("");
    setup.faultShim = true;
    setup.env["QUORIN_FAULT_SLOW"] = "DIR";
    setup.env["QUORIN_FAULT_SLOW_MS"] = "40";
    Start(run, host.scratch, StagePath("bin/tolvena"), {}, setup);
  };
  double whole;
  {
    Host host;
    Background run;
    runOnce(host, run);
    run.signalled = Clock::now();
    Ended ended = Finish(run);
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    whole = ended.secondsAfterSignal;
  }
  const unsigned seed = 20260521;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> at(0, 0.9 * whole);
  int signalled = 0;
  for (int i = 0; i < 12; ++i) {
    double delay = at(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(i) + " after " +
                 std::to_string(delay) + " of " + std::to_string(whole) + " s");
    Host host;
    const std::vector<std::string> uploads = names(ReadFile(host / "UPLOAD.DIR"));
    Background run;
    runOnce(host, run);
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    if (!Running(run)) {
      Finish(run);
      continue;  // it ended first: no moment of its run
    }
    ++signalled;
    Signal(run, SIGINT);
    Ended ended = Finish(run);
    EXPECT_EQ(ended.exitCode, 130) << ended.err;
    // A signal in the first moments, before the program has its handlers,
    // ends it by the signal's own action, without the line. What the
    // archiver says when it gets the signal too stands before it.
    const std::string line = "tolvena: stopped by SIGINT\n";
    if (!ended.err.empty()) {
      EXPECT_EQ(ended.err.find("tolvena:"), ended.err.size() - line.size()) << ended.err;
      EXPECT_EQ(ended.err.substr(ended.err.size() - std::min(ended.err.size(), line.size())), line);
    }
    EXPECT_FALSE(Exists(host / "DIRTEMP.TMP"));
    std::string kept;
    for (const char* file : {"DIR", "DIR.BAK", "UPLOAD.DIR", "UPLOAD.BAK"}) {
      kept += ReadFile(host / file);
    }
    for (const std::string& key : uploads) {
      EXPECT_NE(kept.find("\r\n" + key), std::string::npos) << key << " lost";
    }
  }
  EXPECT_GE(signalled, 6);
}

}  // namespace
