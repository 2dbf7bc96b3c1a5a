#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

// In a child process: the platform started, then a write into a closed pipe
// and one beyond the file-size limit. Each must fail with its error instead
// of ending the process; the exit code tells what was seen.
int WritesAfterStart(const std::string& bigFile) {
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDOUT_FILENO);
  char program[] = "keldrova";
  char argument[] = "\xE2\x96\x88";
  char* argv[] = {program, argument, nullptr};
  platform::PlatformStart(2, argv);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 10;
  close(pipeEnds[0]);
  if (write(pipeEnds[1], "x", 1) != -1 || errno != EPIPE) return 11;

  rlimit limit{16, 16};
  setrlimit(RLIMIT_FSIZE, &limit);
  int fd = open(bigFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 12;
  char block[32] = {};
  if (write(fd, block, 16) != 16) return 13;
  if (write(fd, block, 16) != -1 || errno != EFBIG) return 14;
  if (platform::ParamCount() != 1 || platform::ParamStr(1) != "\xDB") return 15;
  platform::PlatformExit(42);
}

TEST(PlatformStart, PipeAndFileSizeErrorsAreReportedNotFatal) {
  quorin_test::ScratchDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WritesAfterStart(dir / "BIG"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 42);
}

}  // namespace
