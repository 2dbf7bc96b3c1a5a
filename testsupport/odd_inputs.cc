/*
 * Puts something other than a readable regular file in the place of a program's input and checks
 * that the program refuses it and changes nothing. OddInputCase pairs the expected message with a
 * setUp that calls PutOddInput later, once a host exists. ExpectRefused copies the sample host,
 * applies setUp, takes an inventory, runs the program and compares its output, exit code and the
 * host with what is expected.
 */
#include "odd_inputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quorin_test {

namespace fs = std::filesystem;

void CopySampleHost(const std::string& path) {
#ifdef QUORIN_SOURCE_DIR
  fs::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", path, fs::copy_options::recursive);
#else
  // Without the macro the code still builds, and a test that needs the sample host fails with this
  // exception.
  throw std::runtime_error("no source directory for the sample host: " + path);
#endif
}

namespace {

HostEntry EntryOf(const std::string& path) {
  struct stat status;
  // lstat describes a link itself, so one to /dev/zero is recorded by its target and the endless
  // device is never read.
  if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot lstat " + path);
  HostEntry entry;
  // The type tells an empty file from a FIFO, whose bytes are left empty as well.
  entry.type = status.st_mode & S_IFMT;
  entry.mtime = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
  if (S_ISREG(status.st_mode)) entry.bytes = ReadFile(path);
  if (S_ISLNK(status.st_mode)) entry.bytes = fs::read_symlink(path).string();
  return entry;
}

}  // namespace

std::map<std::string, HostEntry> HostInventory(const std::string& root) {
  std::map<std::string, HostEntry> entries;
  entries["."] = EntryOf(root);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    entries[fs::relative(e.path(), root).string()] = EntryOf(e.path().string());
  }
  return entries;
}

const char* OddInputName(OddInput kind) {
  switch (kind) {
    case OddInput::Fifo:
      return "FIFO";
    case OddInput::DevZero:
      return "/dev/zero";
    case OddInput::Directory:
      return "directory";
    case OddInput::Unreadable:
      return "unreadable";
  }
  return "?";
}

void PutOddInput(const std::string& path, OddInput kind, RunOptions& options) {
  // The file stays as it is and the denial is asked of the preloaded shim, so options must be the
  // ones later given to Run. Permission bits would not stop a run as root.
  if (kind == OddInput::Unreadable) {
    options.preload = FaultShimPath();
    options.env["QUORIN_FAULT_DENY"] = fs::path(path).filename().string();
    return;
  }
  // mkfifo and create_symlink fail on a name that exists, so the old file goes first; a missing
  // one is no error.
  fs::remove(path);
  switch (kind) {
    case OddInput::Fifo:
      if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make FIFO " + path);
      break;
    case OddInput::DevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case OddInput::Directory:
      fs::create_directory(path);
      // With a file inside, a plain rmdir fails, and the inventory shows if the contents were
      // touched.
      WriteFile(path + "/KEEP", "keep\r\n");
      break;
    case OddInput::Unreadable:
      break;
  }
}

namespace {

// The entries that differ, one a line: "", when the host is as it was.
std::string Changes(const std::map<std::string, HostEntry>& before,
                    const std::map<std::string, HostEntry>& after) {
  // Two passes are needed: the first finds entries gone or changed, the second those present only
  // afterwards.
  std::string changes;
  for (const auto& [name, entry] : before) {
    auto now = after.find(name);
    if (now == after.end()) {
      changes += name + ": gone\n";
    } else if (!(now->second == entry)) {
      changes += name + ": changed\n";
    }
  }
  for (const auto& [name, entry] : after) {
    if (before.count(name) == 0) changes += name + ": new\n";
  }
  return changes;
}

}  // namespace

RefusalCase OddInputCase(const std::string& input, const std::string& shown, OddInput kind,
                         const std::string& programName, const std::string& directoryOperation,
                         const std::vector<std::string>& arguments) {
  RefusalCase c;
  c.title = input + " " + OddInputName(kind);
  // Captured by value, because setUp runs after this function has returned and its parameters are
  // gone.
  c.setUp = [input, kind](const std::string& host, RunOptions& options) {
    PutOddInput(host + "/" + input, kind, options);
  };
  c.arguments = arguments;
  // The error number serves as the exit code and as part of the text: on Linux EACCES gives exit
  // code 13 and "Error 13 opening NAME: Permission denied", NAME being shown.
  auto report = [&](int error, const std::string& operation) {
    c.exitCode = error;
    c.message = "Error " + std::to_string(error) + " " + operation + " " + shown + ": " +
                std::strerror(error);
  };
  switch (kind) {
    case OddInput::Fifo:
    case OddInput::DevZero:
      // These two kinds leave exitCode at its initial value.
      c.message = "File " + shown + (kind == OddInput::Fifo ? " is a FIFO" : " is a device") +
                  ", not a regular file!  " + programName + " terminated.";
      break;
    case OddInput::Directory:
      report(EISDIR, directoryOperation);
      break;
    case OddInput::Unreadable:
      report(EACCES, "opening");
      break;
  }
  return c;
}

void ExpectRefused(const std::string& program, const RefusalCase& c) {
  SCOPED_TRACE(c.title);
  ScratchDir scratch;
  const std::string host = scratch / "host";
  CopySampleHost(host);
  RunOptions options;
  options.directory = host;
  options.env["PATH"] = host + "/nowhere";
  // Opening a FIFO without a writer blocks and reading /dev/zero never ends; the limit turns
  // either into a failed test.
  options.timeoutSeconds = 20;
  c.setUp(host, options);
  // Taken after setUp, so that the odd input itself does not count as a change.
  const auto before = HostInventory(host);

  RunResult run = Run(StagePath("bin/" + program), c.arguments, options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  // The rows end to end, each to its 80 columns: a long message runs on.
  std::string screen;
  // The row is a copy, padded in place. One of 30 characters gets 50 spaces; the min keeps the
  // unsigned subtraction from wrapping on a row longer than 80.
  for (std::string row : LastScreen(run.out))
    screen += row.append(80 - std::min<size_t>(row.size(), 80), ' ');
  EXPECT_NE(screen.find(c.message), std::string::npos) << c.message << "\n" << run.out;
  EXPECT_NE(run.err.find(program + ": " + c.message), std::string::npos) << run.err;
  EXPECT_EQ(Changes(before, HostInventory(host)), "");
}

}  // namespace quorin_test
