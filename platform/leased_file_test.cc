#include "leased_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "file_holders.h"
#include "host_fixture.h"
#include "worker_thread.h"

namespace {

using platform::LeasedFile;
using platform::Writers;
using quorin_test::OpenHolder;
using quorin_test::ScratchDir;

int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

// A writer that comes breaks the lease; waiting it out lets it write, and
// the lease is held again once it has closed the file.
TEST(LeasedFile, WriterThatComesIsWaitedOutAndTheLeaseTakenAgain) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "old\r\n");
  LeasedFile file;
  ASSERT_EQ(platform::OpenLeasedFile(file, log), Writers::None) << "leases do not work here";
  EXPECT_FALSE(platform::LeaseBroken(file));
  EXPECT_TRUE(platform::WaitWhileWriterHolds(file, 0));  // none came: at once

  quorin_test::AppendingWriter writer(log, {"new"});
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return platform::LeaseBroken(file); }));
  EXPECT_EQ(quorin_test::ReadFile(log), "old\r\n");  // it waits in its open
  EXPECT_TRUE(platform::WaitWhileWriterHolds(file, platform::kNoLimit));
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(quorin_test::ReadFile(log), "old\r\nnew\r\n");
  EXPECT_TRUE(file.leased);
  EXPECT_FALSE(platform::LeaseBroken(file));
  EXPECT_FALSE(platform::WriterCame(file.lease));
}

// A writer that stays past the limit: false after about the limit, the file
// then without a lease; once it has gone, the lease can be taken again.
TEST(LeasedFile, WriterThatStaysOutlastsTheLimit) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "");
  LeasedFile file;
  ASSERT_EQ(platform::OpenLeasedFile(file, log), Writers::None);
  // The writer's open waits for the lease, so it is made on a thread.
  std::unique_ptr<OpenHolder> writer;
  std::thread opening([&] { writer = std::make_unique<OpenHolder>(log, O_WRONLY | O_APPEND); });
  EXPECT_TRUE(quorin_test::WaitUntil([&] { return platform::LeaseBroken(file); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::WaitWhileWriterHolds(file, 100));
  EXPECT_GE(ElapsedMs(start), 100);
  opening.join();
  ASSERT_TRUE(writer->opened) << writer->error;
  EXPECT_FALSE(file.leased);
  EXPECT_FALSE(platform::LeaseBroken(file));  // no lease, nothing to tell
  EXPECT_EQ(platform::LeaseOpenFile(file, open(log.c_str(), O_RDONLY)), Writers::Some);
  EXPECT_EQ(writer->Release(), 0);
  EXPECT_EQ(platform::LeaseOpenFile(file, open(log.c_str(), O_RDONLY)), Writers::None);
}

TEST(LeasedFile, OpenTellsAWriterThereAndAnotherProgramsLease) {
  ScratchDir dir;
  const std::string log = dir / "CALLERS";
  quorin_test::WriteFile(log, "");
  LeasedFile file;
  {
    OpenHolder writer(log, O_WRONLY);
    ASSERT_TRUE(writer.opened);
    EXPECT_EQ(platform::OpenLeasedFile(file, log), Writers::Some);
    EXPECT_GE(file.fd, 0);
    EXPECT_FALSE(file.leased);
  }
  platform::CloseLeasedFile(file);  // a write lease needs the file open nowhere else
  EXPECT_EQ(file.fd, -1);
  {
    OpenHolder holder(log, O_RDWR, F_WRLCK);
    ASSERT_TRUE(holder.opened) << holder.error;
    EXPECT_EQ(platform::OpenLeasedFile(file, log), Writers::Some);
    EXPECT_EQ(file.fd, -1);  // the open itself would have waited
  }
  EXPECT_EQ(platform::OpenLeasedFile(file, dir / "MISSING"), Writers::Unknown);
  EXPECT_EQ(file.fd, -1);
  ASSERT_EQ(platform::OpenLeasedFile(file, log), Writers::None);
  const int fd = platform::ReleaseDescriptor(file);
  EXPECT_FALSE(file.leased);
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(platform::WritersOf(log), Writers::None);  // the lease was given up
  close(fd);
}

TEST(WaitForNoWriter, WaitsWhileAWriterHoldsThePathUpToTheLimit) {
  ScratchDir dir;
  const std::string log = dir / "UPLOAD.DIR";
  quorin_test::WriteFile(log, "");
  EXPECT_TRUE(platform::WaitForNoWriter(dir / "MISSING", 0));
  EXPECT_TRUE(platform::WaitForNoWriter(log, 0));
  OpenHolder writer(log, O_WRONLY);
  ASSERT_TRUE(writer.opened);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::WaitForNoWriter(log, 50));
  EXPECT_GE(ElapsedMs(start), 50);
  EXPECT_EQ(writer.Release(), 0);
  EXPECT_TRUE(platform::WaitForNoWriter(log, 0));
}

// A worker starts with the stop signals and the lease signal blocked, the
// faults it causes itself not; the starting thread's mask is as before.
TEST(StartWorkerThread, BlocksTheAsynchronousSignalsInTheWorkerOnly) {
  sigset_t before, after, inWorker;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  std::thread worker = platform::StartWorkerThread(
      [&inWorker] { pthread_sigmask(SIG_SETMASK, nullptr, &inWorker); });
  worker.join();
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int blocked :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, platform::LeaseSignal()}) {
    EXPECT_TRUE(sigismember(&inWorker, blocked)) << blocked;
  }
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) EXPECT_FALSE(sigismember(&inWorker, fault));
  for (int s = 1; s < SIGRTMAX; ++s)
    EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << s;
}

}  // namespace
