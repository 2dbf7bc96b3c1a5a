/*
 * Opens one of each kind of file in a scratch directory and checks the state, the descriptor and
 * the words of the problem. The kinds go through one table; the file without read permission has
 * its own test, since root has to skip it.
 */
#include "input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using quorin::InputState;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

TEST(InputFile, OnlyARegularReadableFileOpens) {
  ScratchDir dir;
  WriteFile(dir / "CALLERS", "line\r\n");
  ASSERT_EQ(mkdir((dir / "DIR").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  // The open follows the link, so fstat sees the character device behind it and not a link.
  ASSERT_EQ(symlink("/dev/zero", (dir / "ZERO").c_str()), 0);
  struct Row {
    std::string name;
    InputState state;
    std::string problem;
  } rows[] = {
      {"CALLERS", InputState::Open, ""},
      {"callers", InputState::Open, ""},
      {"MISSING", InputState::Missing, ""},
      {"DIR", InputState::NotRegular, "is a directory, not a regular file"},
      // Without waiting: a FIFO nobody writes would hang a plain open.
      {"FIFO", InputState::NotRegular, "is a FIFO, not a regular file"},
      {"ZERO", InputState::NotRegular, "is a device, not a regular file"},
  };
  for (const Row& row : rows) {
    quorin::InputFile input = quorin::OpenInputFile(dir / row.name);
    EXPECT_EQ(input.state, row.state) << row.name;
    if (row.state == InputState::Open) {
      EXPECT_GE(input.fd, 0);
      // Six bytes: the four letters of "line", then CR and LF.
      EXPECT_EQ(input.size, 6u);
      char byte = 0;
      EXPECT_EQ(read(input.fd, &byte, 1), 1) << "blocking read works";
      close(input.fd);
    } else {
      // The descriptor of a refused file is closed inside OpenInputFile, so there is nothing to
      // close here.
      EXPECT_EQ(input.fd, -1) << row.name;
    }
    if (!row.problem.empty()) {
      EXPECT_EQ(quorin::InputProblem(input), row.problem);
    }
  }
}

TEST(InputFile, UnreadableFileIsSaid) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  WriteFile(dir / "CALLERS", "x");
  ASSERT_EQ(chmod((dir / "CALLERS").c_str(), 0), 0);
  quorin::InputFile input = quorin::OpenInputFile(dir / "CALLERS");
  EXPECT_EQ(input.state, InputState::Unreadable);
  EXPECT_EQ(quorin::InputProblem(input), "can't be read: Permission denied");
}

}  // namespace
