// Helper processes that hold a file the way a running node of the host does:
// open for writing or for reading only, or appending lines to a log, and what
// /proc/locks shows of the leases on a file meanwhile.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace quorin_test {

// A child process that opens path with the open(2) flags and keeps it open
// until Release (or the destructor); with a lease type (F_RDLCK, F_WRLCK) it
// also holds that lease on it, as another program may, and ignores the
// signal of its break. `opened` says whether its open (and lease) succeeded,
// `error` its errno otherwise.
struct OpenHolder {
  pid_t pid = -1;
  bool opened = false;
  int error = 0;
  OpenHolder(const std::string& path, int flags, int lease = -1);
  ~OpenHolder();
  OpenHolder(const OpenHolder&) = delete;
  OpenHolder& operator=(const OpenHolder&) = delete;
  // Lets the child close the file and end; its exit status (0 when fine).
  int Release();

 private:
  int toChild_ = -1;
};

// A child process that opens path for appending (O_WRONLY | O_APPEND, so it
// waits in its open while a lease on the file breaks), writes each line with
// CR LF, then closes the file and ends: a node writing into its log. It starts
// at once; Wait gives its exit status (0 when every line was written).
struct AppendingWriter {
  pid_t pid = -1;
  AppendingWriter(const std::string& path, const std::vector<std::string>& lines);
  ~AppendingWriter();
  AppendingWriter(const AppendingWriter&) = delete;
  AppendingWriter& operator=(const AppendingWriter&) = delete;
  int Wait();
};

// A child process that, until Stop, opens path for appending, writes one line
// (the prefix and a running number, CR LF), closes it and waits a
// millisecond, over and over: a busy node. Stop gives the number of lines it
// wrote (-1 when a write failed).
struct RepeatingAppender {
  pid_t pid = -1;
  RepeatingAppender(const std::string& path, const std::string& prefix);
  ~RepeatingAppender();
  RepeatingAppender(const RepeatingAppender&) = delete;
  RepeatingAppender& operator=(const RepeatingAppender&) = delete;
  int Stop();

 private:
  int toChild_ = -1, fromChild_ = -1;
};

// A hold of the fault shim: the environment that asks it to hold the n-th
// call of a kind (rename, copy, write, close) on the named file, and the
// test's side of it: wait until the program sits in that call, act, then let
// the call go on. The program runs with RunOptions::preload set to
// FaultShimPath() and these variables in RunOptions::env.
struct ShimHold {
  ScratchDir dir;  // where the shim and the test meet
  std::map<std::string, std::string> Env(const std::string& call, const std::string& name,
                                         int nth = 1) const;
  bool WaitHeld(int timeoutMs = 30000) const;
  void Go() const;
};

// True when /proc/locks shows a lease on the file at path that is breaking:
// an opener waits for its holder to give it up.
bool LeaseBreaking(const std::string& path);

// Asks condition every millisecond until it holds (true) or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

}  // namespace quorin_test
