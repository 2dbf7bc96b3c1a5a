/*
 * Checks on real files that a replacement takes over owner, group and mode, that new files get
 * their directory's owner, and that paths are compared by device and inode. Only root may give
 * files away, so under root the ownership tests pick foreign ids, and otherwise they expect the
 * process's own. Each test works in its own scratch directory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "system.h"

namespace {

using quorin_test::ReadFile;
using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// A failed stat is reported, but the test goes on with a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(Identity, ReplacedFileKeepsOwnerAndMode) {
  ScratchDir dir;
  WriteFile(dir / "TOPTEN.IND", "old");
  chmod((dir / "TOPTEN.IND").c_str(), 0664);
  bool root = geteuid() == 0;
  // As root the old file belongs to someone else, as a host run by cron finds it.
  uid_t owner = root ? 1 : geteuid();
  gid_t group = root ? 2 : getegid();
  if (root) {
    ASSERT_EQ(chown((dir / "TOPTEN.IND").c_str(), owner, group), 0);
  }

  // The lower-case name has to find TOPTEN.IND. The identity is read before the rename, which puts
  // another inode under that name.
  platform::FileIdentity identity = platform::IdentityOf(dir / "topten.ind");
  ASSERT_TRUE(identity.valid);
  WriteFile(dir / "TOPTEN.TMP", "new");
  // Differs from 0664 on purpose: rename keeps the temporary file's own mode, so the 0664 expected
  // below can only come from ApplyOwnerAndMode.
  chmod((dir / "TOPTEN.TMP").c_str(), 0600);
  platform::ApplyOwnerAndMode(dir / "TOPTEN.TMP", identity);
  ASSERT_EQ(std::rename((dir / "TOPTEN.TMP").c_str(), (dir / "TOPTEN.IND").c_str()), 0);

  struct stat info = StatOf(dir / "TOPTEN.IND");
  EXPECT_EQ(info.st_uid, owner);
  EXPECT_EQ(info.st_gid, group);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

TEST(Identity, MissingFileChangesNothing) {
  ScratchDir dir;
  platform::FileIdentity identity = platform::IdentityOf(dir / "MISSING");
  EXPECT_FALSE(identity.valid);
  WriteFile(dir / "NEW", "x");
  chmod((dir / "NEW").c_str(), 0640);
  // An invalid identity carries mode 0; applying it regardless would turn 0640 into 0.
  platform::ApplyOwnerAndMode(dir / "NEW", identity);
  EXPECT_EQ(StatOf(dir / "NEW").st_mode & 07777, 0640u);
}

// Uses lstat, which describes the link itself and not its target.
struct stat LinkStatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(Identity, NewFilesGetTheirDirectorysOwner) {
  ScratchDir dir;
  const std::string host = dir / "host";
  ASSERT_EQ(mkdir(host.c_str(), 0755), 0);
  WriteFile(host + "/OLD", "kept");
  bool root = geteuid() == 0;
  // As root the directory belongs to the host's user, as a run by hand finds it.
  uid_t owner = root ? 65534 : geteuid();
  gid_t group = root ? 65534 : getegid();
  if (root) {
    // Changes the directory alone, so OLD still belongs to the process.
    ASSERT_EQ(chown(host.c_str(), owner, group), 0);
  }
  // OUTSIDE does not exist yet. The exclusive create fails with EEXIST on the link, and the second
  // open then makes the target without giving it away.
  ASSERT_EQ(symlink((dir / "OUTSIDE").c_str(), (host + "/LINKED").c_str()), 0);

  int created = platform::OpenCreatingHostFile(host + "/NEW", O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(created, 0);
  close(created);
  int old = platform::OpenCreatingHostFile(host + "/OLD", O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(old, 0);
  ASSERT_EQ(write(old, "!", 1), 1);
  close(old);
  // A file made through a link is not given away: the link's owner could
  // have pointed it anywhere.
  int linked = platform::OpenCreatingHostFile(host + "/LINKED", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(linked, 0);
  close(linked);
  // With no directory to hold open, the call falls back to a plain open, which fails with ENOENT.
  int missing = platform::OpenCreatingHostFile(dir / "NODIR/NEW", O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(StatOf(host + "/NEW").st_uid, owner);
  EXPECT_EQ(StatOf(host + "/NEW").st_gid, group);
  EXPECT_EQ(ReadFile(host + "/OLD"), "kept!");
  EXPECT_EQ(StatOf(host + "/OLD").st_uid, geteuid());
  EXPECT_EQ(StatOf(dir / "OUTSIDE").st_uid, geteuid());
  EXPECT_TRUE(S_ISLNK(LinkStatOf(host + "/LINKED").st_mode));
}

TEST(Identity, SameFileByDeviceAndInode) {
  ScratchDir dir;
  WriteFile(dir / "CALLERS", "a");
  WriteFile(dir / "CALLERS.1", "a");
  // A hard link is a second name for the same inode, whereas CALLERS.1 has equal bytes but an
  // inode of its own. MISSING does not even match itself, because stat fails.
  ASSERT_EQ(link((dir / "CALLERS").c_str(), (dir / "LINKED").c_str()), 0);
  struct Row {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"CALLERS", "CALLERS", true},    {"CALLERS", "callers", true},  {"CALLERS", "LINKED", true},
      {"CALLERS", "CALLERS.1", false}, {"CALLERS", "MISSING", false}, {"MISSING", "MISSING", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::SameFile(dir / row.a, dir / row.b), row.same) << row.a << " " << row.b;
  }
}

}  // namespace
