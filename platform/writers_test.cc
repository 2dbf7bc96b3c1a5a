#include "writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "file_holders.h"
#include "host_fixture.h"

namespace {

using platform::Writers;
using quorin_test::OpenHolder;
using quorin_test::ScratchDir;

// These tests need leases that work: the scratch directory lies on a local
// file system the check trusts, and a file nobody writes must answer None
// there, never Unknown, or the tests fail.
TEST(WritersOf, WritersCountReadersDoNot) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "a line\r\n");
  ASSERT_EQ(platform::WritersOf(log), Writers::None) << "leases do not work in " << dir.path;

  struct Case {
    const char* name;
    int flags;
    Writers expected;
  } cases[] = {
      {"reader", O_RDONLY, Writers::None},
      {"writer", O_WRONLY, Writers::Some},
      {"reader and writer", O_RDWR, Writers::Some},
      {"appender", O_WRONLY | O_APPEND, Writers::Some},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      OpenHolder holder(log, c.flags);
      ASSERT_TRUE(holder.opened) << holder.error;
      EXPECT_EQ(platform::WritersOf(log), c.expected);
      EXPECT_EQ(holder.Release(), 0);
    }
    EXPECT_EQ(platform::WritersOf(log), Writers::None);  // the holder gone
  }
  EXPECT_EQ(quorin_test::ReadFile(log), "a line\r\n");
}

TEST(WritersOf, OwnSecondDescriptorCountsMissingIsNoneDirectoryUnknown) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "");
  int own = open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(own, 0);
  EXPECT_EQ(platform::WritersOf(log), Writers::Some);
  close(own);
  EXPECT_EQ(platform::WritersOf(log), Writers::None);
  EXPECT_EQ(platform::WritersOf(dir / "MISSING"), Writers::None);
  EXPECT_EQ(platform::WritersOf(dir.path), Writers::Unknown);  // no lease on a directory
}

// Another user's file gives no answer to a process without CAP_LEASE: a
// child that gives up root asks about a root's file and about its own.
TEST(WritersOf, OtherOwnersFileIsUnknown) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  const std::string roots = dir / "ROOTS", nobodys = dir / "NOBODYS";
  quorin_test::WriteFile(roots, "x");
  quorin_test::WriteFile(nobodys, "x");
  const uid_t nobody = 65534;
  ASSERT_EQ(chown(nobodys.c_str(), nobody, nobody), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0) _exit(9);
    int code = 0;
    if (platform::WritersOf(roots) != Writers::Unknown) code |= 1;
    if (platform::WritersOf(nobodys) != Writers::None) code |= 2;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: root's file not Unknown, 2: own file not None";
}

TEST(ReadLease, RefusedWhileAWriterHoldsTheFile) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "a line\r\n");
  OpenHolder writer(log, O_WRONLY);
  ASSERT_TRUE(writer.opened);
  int fd = open(log.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  platform::ReadLease lease;
  EXPECT_EQ(platform::TakeReadLease(lease, fd), Writers::Some);
  EXPECT_FALSE(platform::LeaseIntact(lease));
  EXPECT_EQ(fcntl(fd, F_GETLEASE), F_UNLCK);
  writer.Release();
  EXPECT_EQ(platform::TakeReadLease(lease, fd), Writers::None);
  EXPECT_TRUE(platform::LeaseIntact(lease));
  platform::ReleaseReadLease(lease);
  EXPECT_EQ(fcntl(fd, F_GETLEASE), F_UNLCK);
  close(fd);
}

// The holder learns at once that a writer came, the writer waits in its open
// (a breaking lease in /proc/locks) and goes on when the lease is given up;
// a reader breaks nothing. The break arrives as the lease's own signal,
// which must not end the test.
TEST(ReadLease, TellsAtOnceWhenAWriterComesAndTheWriterWaits) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "old\r\n");
  int fd = open(log.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  platform::ReadLease lease;
  ASSERT_EQ(platform::TakeReadLease(lease, fd), Writers::None) << "leases do not work here";

  {
    OpenHolder reader(log, O_RDONLY);
    ASSERT_TRUE(reader.opened);
    EXPECT_EQ(reader.Release(), 0);
  }
  EXPECT_FALSE(platform::WriterCame(lease));
  EXPECT_TRUE(platform::LeaseIntact(lease));

  quorin_test::AppendingWriter writer(log, {"new"});
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return platform::WriterCame(lease); }));
  EXPECT_TRUE(quorin_test::LeaseBreaking(log));
  EXPECT_FALSE(platform::LeaseIntact(lease));
  EXPECT_EQ(quorin_test::ReadFile(log), "old\r\n");  // the writer still waits
  platform::ReleaseReadLease(lease);
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(quorin_test::ReadFile(log), "old\r\nnew\r\n");
  EXPECT_FALSE(platform::WriterCame(lease));  // nothing held, nothing to tell
  close(fd);
}

// A lease on one file breaks only that lease's flag.
TEST(ReadLease, EachLeaseHasItsOwnFlag) {
  ScratchDir dir;
  quorin_test::WriteFile(dir / "A", "");
  quorin_test::WriteFile(dir / "B", "");
  int a = open((dir / "A").c_str(), O_RDONLY), b = open((dir / "B").c_str(), O_RDONLY);
  ASSERT_TRUE(a >= 0 && b >= 0);
  platform::ReadLease onA, onB;
  ASSERT_EQ(platform::TakeReadLease(onA, a), Writers::None);
  ASSERT_EQ(platform::TakeReadLease(onB, b), Writers::None);
  quorin_test::AppendingWriter writer(dir / "B", {"line"});
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return platform::WriterCame(onB); }));
  EXPECT_FALSE(platform::WriterCame(onA));
  EXPECT_TRUE(platform::LeaseIntact(onA));
  platform::ReleaseReadLease(onB);
  EXPECT_EQ(writer.Wait(), 0);
  platform::ReleaseReadLease(onA);
  close(a);
  close(b);
}

}  // namespace
