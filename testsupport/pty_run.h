// Test helpers: a child process on a pseudo-terminal of 80x25 that the test
// types into, reading everything the child draws. The child is a function
// run after the fork (with a pipe to report on) or an installed program.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorin_test {

void WriteAll(int fd, const std::string& text);

// Reads what is there until the descriptor ends or stays quiet for quietMs.
void Drain(int fd, std::string& into, int quietMs);

// A child on a pseudo-terminal of 80x25; the parent types and reads the
// screen. Output reaches `screen` as the child sends it: no CR is added
// before LF.
struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  int report = -1;  // the read end of the child's report pipe
  std::string screen;

  // Runs body(report write end) in the child, which then ends with 0.
  void Start(const std::function<void(int)>& body);
  // Runs program with its arguments (never through a shell) in directory,
  // with env added to (or replacing in) its environment.
  void Exec(const std::string& program, const std::vector<std::string>& args,
            const std::string& directory, const std::map<std::string, std::string>& env = {});

  void Drain(int quietMs);
  void Type(const std::string& keys, int pauseMs);
  // Reads for ms milliseconds, however busily the child draws.
  void ReadFor(int ms);
  // Reads until text has been drawn (true) or timeoutMs passed.
  bool ReadUntil(const std::string& text, int timeoutMs);
  // Reads until the terminal ends (true); when nothing comes for quietMs the
  // child is killed (false): a run that waits for a key it never got.
  bool ReadToEnd(int quietMs);
  // Waits for the child's "ready" line, then takes what it drew so far.
  void WaitReady();
  std::string WaitReport();
  // Gives the child up to five seconds to end, reading meanwhile; its wait
  // status.
  int Finish();
  // Waits as long as the child runs; its wait status.
  int Wait();
  ~PtyRun();
};

}  // namespace quorin_test
