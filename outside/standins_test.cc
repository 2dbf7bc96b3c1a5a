// The stand-ins as the merger runs them: the sorter on a listing, the
// archivers checked by the real extractors.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "file_holders.h"
#include "host_fixture.h"

namespace {

using quorin_test::RunOptions;
using quorin_test::ScratchDir;

std::string Outside(const std::string& name) {
  return quorin_test::StagePath("libexec/quorin/" + name);
}

// Some bytes of every value, long enough to span several buffers.
std::string SampleBytes() {
  std::string bytes;
  // Since 7 is odd, a run of 256 indexes with the same i / 256 gives each byte value once, and i /
  // 256 shifts the next run by one: index 0 gives 0, index 256 gives 1793 & 0xFF = 1. The result
  // depends on nothing else, so a second call serves as the expected value.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  return bytes;
}

TEST(Sorter, SortsTheListingAndDropsWhatFollowsByte26) {
  ScratchDir dir;
  // Well over 300 characters, so a sorter that read lines into a short fixed buffer would split or
  // cut it.
  std::string longEntry = "LONG     TXT       1 12-01-26  " + std::string(300, 'x');
  quorin_test::WriteFile(
      dir / "DIR.BAK",
      quorin_test::CrLf({
          "Filespec Ext # Bytes Upl Date CA Uploader",
          "-------- --- ------- -------- -- ----------------------------------------------",
          "ZED      ZIP    1000 12-01-26  ",
          "         zed's text",
          longEntry,
          "ABC      TXT     500 12-02-26  ",
      }) + "\x1AJUNK\r\n");
  RunOptions options;
  options.directory = dir.path;
  auto result = quorin_test::Run(Outside("GOLMIRA2.COM"), {"DIR.BAK", "DIR"}, options);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The key is the first 12 characters, so the order is ABC, LONG, ZED; zed's text moves along
  // with its entry, and the two header lines stay on top.
  EXPECT_EQ(quorin_test::ReadFile(dir / "DIR"),
            quorin_test::CrLf({
                "Filespec Ext # Bytes Upl Date CA Uploader",
                "-------- --- ------- -------- -- ----------------------------------------------",
                "ABC      TXT     500 12-02-26  ",
                longEntry,
                "ZED      ZIP    1000 12-01-26  ",
                "         zed's text",
            }));
}

// The sorter opens its source before it creates the temporary for the target, so this failure
// leaves nothing under the target's name.
TEST(Sorter, MissingSourceFailsAndLeavesNoTarget) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path;
  auto result = quorin_test::Run(Outside("GOLMIRA2.COM"), {"DIR.BAK", "DIR"}, options);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("DIR.BAK"), std::string::npos);
  EXPECT_FALSE(quorin_test::Exists(dir / "DIR"));
}

TEST(Archivers, ZipArchiveTestsClean) {
  ScratchDir dir;
  quorin_test::WriteFile(dir / "DIR", SampleBytes());
  RunOptions options;
  options.directory = dir.path;
  // The archive name has no extension, so PKZIP.EXE adds .ZIP; without that the archive and its
  // input would both be DIR.
  auto made = quorin_test::Run(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(quorin_test::Exists(dir / "DIR.ZIP"));
  auto tested = quorin_test::Run("/usr/bin/unzip", {"-t", "DIR.ZIP"}, options);
  EXPECT_EQ(tested.exitCode, 0) << tested.out;
  auto extracted = quorin_test::Run("/usr/bin/unzip", {"-p", "DIR.ZIP", "DIR"}, options);
  EXPECT_EQ(extracted.out, SampleBytes());
}

// Bytes zip cannot shrink, so that archiving them takes a while.
void WriteNoise(const std::string& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  // The xorshift state must not be zero, which would stay zero and give a file that compresses to
  // almost nothing. The fixed start gives the same bytes on each call.
  uint64_t x = 88172645463325252ull;
  std::string block(1 << 16, '\0');
  for (size_t done = 0; done < bytes; done += block.size()) {
    for (char& c : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.insert(std::filesystem::relative(entry.path(), directory).string());
  }
  return names;
}

// The bytes of zip's temporary archive so far, 0 while there is none.
uintmax_t TemporaryBytes(const std::string& directory) {
  for (const std::string& name : Names(directory)) {
    if (name.rfind("PKZIP-", 0) == 0 && name.find("/zi") != std::string::npos) {
      std::error_code error;
      // zip may rename or remove the file between the listing and this call; the error code turns
      // that into 0 rather than an exception.
      uintmax_t size = std::filesystem::file_size(directory + "/" + name, error);
      return error ? 0 : size;
    }
  }
  return 0;
}

pid_t ChildOf(pid_t pid) {
  const std::string children = quorin_test::ReadFile("/proc/" + std::to_string(pid) + "/task/" +
                                                     std::to_string(pid) + "/children");
  // The kernel lists the child pids separated by blanks, and atol takes the first. An empty list
  // gives 0, which the caller must reject, since kill with pid 0 signals the caller's own group.
  return static_cast<pid_t>(std::atol(children.c_str()));
}

// zip ended in the middle of an update, by a signal to it, to PKZIP.EXE or
// to both: the old archive is whole, and no temporary stays beside it, or,
// when PKZIP.EXE itself was killed, none once the next PKZIP.EXE has run.
TEST(Archivers, ZipEndedMidArchiveLeavesNoTemporary) {
  struct Row {
    const char* what;
    int signal;
    bool toZip, toGroup;
  } rows[] = {
      {"SIGKILL to zip", SIGKILL, true, false},
      {"SIGTERM to PKZIP.EXE alone", SIGTERM, false, false},
      {"SIGINT to the group", SIGINT, false, true},
      {"SIGKILL to the group", SIGKILL, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDir dir;
    RunOptions options;
    options.directory = dir.path;
    quorin_test::WriteFile(dir / "DIR", SampleBytes());
    ASSERT_EQ(quorin_test::Run(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options).exitCode, 0);
    const std::string oldArchive = quorin_test::ReadFile(dir / "DIR.ZIP");
    WriteNoise(dir / "DIR", 96u << 20);

    // The program's output goes to a second directory so that it does not show up in the names
    // compared at the end.
    ScratchDir output;
    pid_t pkzip =
        quorin_test::StartProgram(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options, output / "out");
    // Past 1 MiB the temporary is being written while much of the 96 MiB of noise remains, so the
    // signal lands in mid-archive.
    ASSERT_TRUE(quorin_test::WaitUntil([&] { return TemporaryBytes(dir.path) > (1u << 20); }))
        << "zip never began its temporary";
    pid_t zip = ChildOf(pkzip);
    ASSERT_GT(zip, 0);
    // A negative pid signals a whole process group, so PKZIP.EXE must have been started as the
    // leader of its own. Signals sent with kill do not carry SI_KERNEL, so PKZIP.EXE passes
    // SIGTERM and SIGINT on to zip.
    kill(row.toZip ? zip : row.toGroup ? -pkzip : pkzip, row.signal);
    int status = 0;
    // Reaping also matters for the last row: an unreaped process still counts as existing, and the
    // next PKZIP.EXE would then keep its temporary directory.
    ASSERT_EQ(waitpid(pkzip, &status, 0), pkzip);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // zip is not a child of this process and cannot be waited for here, so its pid is probed with
    // signal 0 until it is gone.
    ASSERT_TRUE(quorin_test::WaitUntil([&] { return kill(zip, 0) != 0; })) << "zip still runs";

    EXPECT_EQ(quorin_test::ReadFile(dir / "DIR.ZIP"), oldArchive);
    if (row.signal == SIGKILL && row.toGroup) {
      // Nothing of PKZIP.EXE was left to clean up: the next one does.
      quorin_test::WriteFile(dir / "DIR", SampleBytes());
      ASSERT_EQ(quorin_test::Run(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options).exitCode, 0);
      EXPECT_EQ(quorin_test::Run("/usr/bin/unzip", {"-p", "DIR.ZIP", "DIR"}, options).out,
                SampleBytes());
    }
    EXPECT_EQ(Names(dir.path), (std::set<std::string>{"DIR", "DIR.ZIP"}));
  }
}

// The temporary of a PKZIP.EXE that still runs is not an earlier run's.
TEST(Archivers, ZipLeavesTheTemporaryOfALiveRunAlone) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path;
  // The test's own pid is sure to exist. Both names keep the form PKZIP.EXE looks for: digits, a
  // dot and six characters. 999999999 is still below its limit of 0x3fffffff (1073741823), so that
  // name is judged by whether the process exists, not passed over as malformed.
  const std::string live = "PKZIP-" + std::to_string(getpid()) + ".abcdef";
  const std::string gone = "PKZIP-999999999.abcdef";  // beyond any pid
  for (const std::string& name : {live, gone}) {
    std::filesystem::create_directory(dir / name);
    quorin_test::WriteFile(dir / (name + "/ziAbCdEf"), "part");
  }
  quorin_test::WriteFile(dir / "DIR", SampleBytes());
  ASSERT_EQ(quorin_test::Run(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options).exitCode, 0);
  EXPECT_EQ(Names(dir.path), (std::set<std::string>{"DIR", "DIR.ZIP", live, live + "/ziAbCdEf"}));
}

TEST(Archivers, LzhArchiveExtractsToTheIdenticalFile) {
  ScratchDir dir;
  quorin_test::WriteFile(dir / "DIR", SampleBytes());
  RunOptions options;
  options.directory = dir.path;
  auto made = quorin_test::Run(Outside("LHA.EXE"), {"a", "DIR", "DIR"}, options);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(quorin_test::Exists(dir / "DIR.LZH"));
  auto listed = quorin_test::Run("/usr/bin/lhasa", {"l", "DIR.LZH"}, options);
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find("DIR"), std::string::npos);
  RunOptions inSubdirectory;
  // lhasa extracts under the stored name DIR, so it works in a subdirectory, where the original
  // cannot be overwritten or mistaken for the result.
  inSubdirectory.directory = dir / "x";
  ASSERT_EQ(quorin_test::Run("/bin/mkdir", {inSubdirectory.directory}, options).exitCode, 0);
  auto extracted = quorin_test::Run("/usr/bin/lhasa", {"x", "../DIR.LZH"}, inSubdirectory);
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_EQ(quorin_test::ReadFile(dir / "x/DIR"), SampleBytes());
}

TEST(Archivers, LzhOfAMissingFileFailsWithoutArchive) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path;
  auto made = quorin_test::Run(Outside("LHA.EXE"), {"a", "DIR", "DIR"}, options);
  EXPECT_NE(made.exitCode, 0);
  EXPECT_FALSE(quorin_test::Exists(dir / "DIR.LZH"));
}

}  // namespace
