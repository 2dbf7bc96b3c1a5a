// The stand-ins as the merger runs them: the sorter on a listing, the
// archivers checked by the real extractors.
#include <gtest/gtest.h>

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
  // Since 7 is odd, each full block of 256 steps gives all 256 values once. The i / 256 term
  // shifts the next block by one, so block 1 starts with 1 instead of 0 and the data does not
  // simply repeat every 256 bytes.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  return bytes;
}

TEST(Sorter, SortsTheListingAndDropsWhatFollowsByte26) {
  ScratchDir dir;
  // At 331 characters this entry shows that a long line is neither cut nor split while it is
  // moved.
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
  // Comparing the whole file also covers the CR LF line ends and shows that neither byte 26 nor
  // the text after it reaches the target.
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

// The message has to name the source, and no empty target may stay behind that could pass for a
// sorted listing.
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
  // The first DIR names the archive and gets .ZIP appended; the second is the file to pack.
  auto made = quorin_test::Run(Outside("PKZIP.EXE"), {"DIR", "DIR"}, options);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(quorin_test::Exists(dir / "DIR.ZIP"));
  auto tested = quorin_test::Run("/usr/bin/unzip", {"-t", "DIR.ZIP"}, options);
  EXPECT_EQ(tested.exitCode, 0) << tested.out;
  // With -p unzip writes only the member's bytes to standard output, so they can be compared
  // directly. The -t run before it checks the archive's own checksums, not that the content is the
  // right one.
  auto extracted = quorin_test::Run("/usr/bin/unzip", {"-p", "DIR.ZIP", "DIR"}, options);
  EXPECT_EQ(extracted.out, SampleBytes());
}

TEST(Archivers, LzhArchiveExtractsToTheIdenticalFile) {
  ScratchDir dir;
  quorin_test::WriteFile(dir / "DIR", SampleBytes());
  RunOptions options;
  options.directory = dir.path;
  // Here the command letter "a" comes first, then the archive name, which becomes DIR.LZH, then
  // the file.
  auto made = quorin_test::Run(Outside("LHA.EXE"), {"a", "DIR", "DIR"}, options);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_TRUE(quorin_test::Exists(dir / "DIR.LZH"));
  auto listed = quorin_test::Run("/usr/bin/lhasa", {"l", "DIR.LZH"}, options);
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find("DIR"), std::string::npos);
  // Extraction runs in a directory of its own. Beside the archive the source DIR still exists, and
  // reading that one back would prove nothing.
  RunOptions inSubdirectory;
  inSubdirectory.directory = dir / "x";
  // mkdir runs from the scratch directory, because x cannot be a working directory until it
  // exists.
  ASSERT_EQ(quorin_test::Run("/bin/mkdir", {inSubdirectory.directory}, options).exitCode, 0);
  auto extracted = quorin_test::Run("/usr/bin/lhasa", {"x", "../DIR.LZH"}, inSubdirectory);
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_EQ(quorin_test::ReadFile(dir / "x/DIR"), SampleBytes());
}

// No DIR is written first, so the archiver has nothing to pack; it must report that in its exit
// code and leave no partial archive.
TEST(Archivers, LzhOfAMissingFileFailsWithoutArchive) {
  ScratchDir dir;
  RunOptions options;
  options.directory = dir.path;
  auto made = quorin_test::Run(Outside("LHA.EXE"), {"a", "DIR", "DIR"}, options);
  EXPECT_NE(made.exitCode, 0);
  EXPECT_FALSE(quorin_test::Exists(dir / "DIR.LZH"));
}

}  // namespace
