#include "frame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "console.h"
#include "file_holders.h"
#include "host_fixture.h"
#include "pty_run.h"
#include "read_ahead_copy.h"

namespace quorin {
namespace {

struct NameCase {
  const char* input;
  const char* expected;
};

TEST(FixedFileName, PutsNameAndExtensionInTheirColumns) {
  const NameCase cases[] = {
      {"foo.zip", "FOO      ZIP"},
      {"README", "README      "},
      {"  dir.zip  ", "DIR      ZIP"},
      {"ABCDEFGHIJ.TXT", "ABCDEFGHIT  "},
      {"A.B.C", "A        B.C"},
      {"x.", "X           "},
      {"", "            "},
      {"longer-than-twelve", "LONGER-THAN-"},
      {"a b.c d", "A B      C D"},
      {"..", "         .  "},
      {".ZIP", "         ZIP"},
      {"ABC.DEFGHIJ", "ABC      DEF"},
      {"ABCDEFGHI.ZIP", "ABCDEFGHIZI "},
      {"\xE1.\xFF", "\xE1        \xFF  "},
      {"   ", "            "},
  };
  for (const NameCase& c : cases) EXPECT_EQ(FixedFileName(c.input), c.expected) << c.input;
  // The name is cut at 255 characters after its trailing blanks go, then
  // trimmed in front.
  EXPECT_EQ(FixedFileName(std::string(250, ' ') + "abcdefghijk.lmn"), "ABCDE       ");
  EXPECT_EQ(FixedFileName(std::string(1, '\0') + "ab"), std::string(1, '\0') + "AB         ");
}

TEST(FixedFileMask, ExpandsStarsToQuestionMarks) {
  const NameCase cases[] = {
      {"*.*", "???????? ???"},        {"A*.Z*", "A??????? Z??"},     {"FOO", "FOO      ???"},
      {"FOO.", "FOO      ???"},       {"READ.ME", "READ     ME "},   {"ABCDEFGHI.TX", ""},
      {"ABCDEFG*.*", "ABCDEFG? ???"}, {"ABCDEF*.*", "ABCDEF?? ???"}, {"*", "???????? ???"},
      {"A?C.Z", "A?C      Z  "},
  };
  for (const NameCase& c : cases) EXPECT_EQ(FixedFileMask(c.input), c.expected) << c.input;
}

TEST(FixedNameMatches, ComparesColumnByColumn) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"foo.zip", "*.ZIP", true},        {"foo.zip", "*.LZH", false},  {"foo.zip", "F*", true},
      {"foo.zip", "FOO.Z?P", true},      {"foo.zip", "FO.ZIP", false}, {"readme", "README", true},
      {"foo.zip", "ABCDEFGHI.*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedNameMatches(FixedFileName(c.name), FixedFileMask(c.mask)), c.matches)
        << c.name << " " << c.mask;
  }
}

// The label is the name with a blank on each side, so it starts at (80 - (length + 2)) / 2,
// rounded down. KELDROVA gives 70 / 2 = 35; TOLVENA gives 71 / 2, also 35, with the odd column
// left on the right.
TEST(ShowTitleBar, CentresTheLabelOnTheBar) {
  struct Case {
    std::string name;
    int labelColumn;
  } cases[] = {{"KELDROVA", 35}, {std::string(64, 'N'), 7}, {"", 39}, {"TOLVENA", 35}};
  for (const Case& c : cases) {
    platform::ConsoleSetColors(7, 0);
    platform::ConsoleClearWindow();
    ShowTitleBar(c.name, 1, 14);
    int column = c.labelColumn;
    // The bar colour serves as foreground and, cut to its low three bits, as background: 14 & 7 is
    // 6, so the attribute is 6 * 16 + 14 = 110.
    const uint8_t barAttribute = (14 & 7) << 4 | 14;
    const uint8_t labelAttribute = 1 << 4 | 14;
    EXPECT_EQ(platform::ConsoleCellAt(1, 1).attribute, barAttribute) << c.name;
    EXPECT_EQ(platform::ConsoleCellAt(80, 1).attribute, barAttribute) << c.name;
    if (column > 1) {
      EXPECT_EQ(platform::ConsoleCellAt(column - 1, 1).attribute, barAttribute);
    }
    EXPECT_EQ(platform::ConsoleCharAt(column, 1), ' ') << c.name;
    EXPECT_EQ(platform::ConsoleCellAt(column, 1).attribute, labelAttribute) << c.name;
    for (size_t i = 0; i < c.name.size(); ++i) {
      EXPECT_EQ(platform::ConsoleCharAt(column + 1 + static_cast<int>(i), 1), c.name[i]);
    }
    int after = column + 1 + static_cast<int>(c.name.size());
    EXPECT_EQ(platform::ConsoleCharAt(after, 1), ' ') << c.name;
    EXPECT_EQ(platform::ConsoleCellAt(after, 1).attribute, labelAttribute) << c.name;
    EXPECT_EQ(platform::ConsoleCellAt(after + 1, 1).attribute, barAttribute) << c.name;
    // The label colours stay selected for the caller to change.
    EXPECT_EQ(platform::ConsoleAttribute(), labelAttribute);
  }
}

TEST(Cursor, HidingAndRestoringKeepTheSavedShape) {
  SetCursorShape(6, 7);
  SaveCursorShape();
  ShowCursor(false, 6, 7);
  uint8_t start = 0, end = 0;
  platform::ConsoleCursorShape(start, end);
  EXPECT_EQ(start, 32);
  ShowCursor(true, 3, 9);
  platform::ConsoleCursorShape(start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 9);
  RestoreCursor();
  platform::ConsoleCursorShape(start, end);
  // A colour adapter keeps a reported 6..7 as it is.
  EXPECT_FALSE(IsMonochrome());
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST(Files, ExistenceSizeAndDeletion) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "DATA.TXT", std::string(1234, 'x'));
  mkdir((dir / "SUB").c_str(), 0755);
  EXPECT_TRUE(FileExists(dir / "DATA.TXT"));
  EXPECT_TRUE(FileExists(dir / "SUB"));
  // No file bears this literal name, so the answer comes from matching the pattern against
  // DATA.TXT.
  EXPECT_TRUE(FileExists(dir / "*.TXT"));
  EXPECT_FALSE(FileExists(dir / "*.ZIP"));
  EXPECT_FALSE(FileExists(dir / "MISSING"));
  EXPECT_EQ(FileSizeOf(dir / "DATA.TXT"), 1234u);
  EXPECT_EQ(FileSizeOf(dir / "MISSING"), 0u);

  DeleteIfExists(dir / "MISSING");  // nothing to do, nothing said
  DeleteIfExists(dir / "SUB");      // a directory is not a file to delete
  EXPECT_TRUE(quorin_test::Exists(dir / "SUB"));
  DeleteIfExists(dir / "DATA.TXT");
  EXPECT_FALSE(quorin_test::Exists(dir / "DATA.TXT"));
}

// A file a running node holds open for writing stays; one it only reads goes.
TEST(Files, DeletionLeavesAFileHeldOpenForWriting) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS.BAK", "the old backup\r\n");
  {
    quorin_test::OpenHolder writer(dir / "CALLERS.BAK", O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.opened);
    DeleteIfExists(dir / "CALLERS.BAK");
    EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS.BAK"), "the old backup\r\n");
  }
  // The writer's block has ended by now; were the writer still holding the file, the second
  // deletion would leave it too.
  quorin_test::OpenHolder reader(dir / "CALLERS.BAK", O_RDONLY);
  ASSERT_TRUE(reader.opened);
  DeleteIfExists(dir / "CALLERS.BAK");
  EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK"));
}

// Handed back open, a deleted file is gone by name and still whole through
// its descriptor; a file not deleted hands back none.
TEST(Files, DeletionCanHandTheDescriptorBack) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS.BAK", "the old backup\r\n");
  int held = 0;
  DeleteIfExists(dir / "MISSING", &held);
  EXPECT_EQ(held, -1);
  {
    quorin_test::OpenHolder writer(dir / "CALLERS.BAK", O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.opened);
    DeleteIfExists(dir / "CALLERS.BAK", &held);
    EXPECT_EQ(held, -1);
    EXPECT_TRUE(quorin_test::Exists(dir / "CALLERS.BAK"));
  }
  DeleteIfExists(dir / "CALLERS.BAK", &held);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK"));
  char bytes[64];
  EXPECT_EQ(pread(held, bytes, sizeof bytes, 0), 16);
  EXPECT_EQ(close(held), 0);
}

// A start 10 seconds ahead gives a difference of about -10, and the added day of 86400 seconds
// makes it about 86390, inside the bounds. The last check takes a fresh reading, where no day may
// be added.
TEST(Clock, SecondsSinceAddsADayAcrossMidnight) {
  double now = TimeOfDay();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 86400.0);
  // A start "later" than now is a start before midnight.
  double elapsed = SecondsSince(now + 10.0);
  EXPECT_GT(elapsed, 86380.0);
  EXPECT_LE(elapsed, 86400.0);
  EXPECT_LT(SecondsSince(TimeOfDay()), 5.0);
}

// --- the stops, through a small program run in a scratch directory ---

quorin_test::RunResult RunStops(const quorin_test::ScratchDir& dir,
                                const std::vector<std::string>& args, int limitFileSize = -1,
                                const std::map<std::string, std::string>& env = {}) {
  quorin_test::RunOptions options;
  options.directory = dir.path;
  options.limitFileSize = limitFileSize;
  options.env = env;
  return quorin_test::Run(QUORIN_FRAME_STOPS, args, options);
}

// The screen row (1-based) holding the text, 0 when none does.
int RowOf(const std::vector<std::string>& screen, const std::string& text) {
  for (size_t i = 0; i < screen.size(); ++i) {
    // The whole row must equal the text. Because the result counts from 1, screen[row] in the
    // callers is the row just below the one found.
    if (screen[i] == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The second case passes an eleven-letter program name and expects only its first eight letters in
// the message. The absence of done shows that the check did not return to the program.
TEST(FrameStops, MissingFileStopsAtRowTwelve) {
  quorin_test::ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"settings"}, "File KARDUN.CFG wasn't found!  KELDROVA terminated."},
      {{"require", "CALLERS", "MOSSGARDXYZ"}, "File CALLERS wasn't found!  MOSSGARD terminated."},
  };
  for (const Case& c : cases) {
    quorin_test::RunResult result = RunStops(dir, c.args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    std::vector<std::string> screen = quorin_test::LastScreen(result.out);
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[11], c.message);
    EXPECT_EQ(RowOf(screen, "done"), 0);
    // The same words on standard error, after the screen was given back.
    EXPECT_EQ(result.err, "keldrova: " + c.message + "\n");
  }
}

TEST(FrameStops, PresentFileLetsTheProgramGoOn) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS", "x\r\n");
  quorin_test::RunResult result = RunStops(dir, {"require", "CALLERS", "MOSSGARD"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(quorin_test::LastScreen(result.out)[0], "done");
}

quorin_test::RunResult RunStopsWithShim(const quorin_test::ScratchDir& dir,
                                        const std::vector<std::string>& args,
                                        const std::map<std::string, std::string>& env) {
  // The environment settings act through the preloaded shim, which makes chosen system calls fail
  // or wait inside the helper program.
  quorin_test::RunOptions options;
  options.directory = dir.path;
  options.env = env;
  options.preload = quorin_test::FaultShimPath();
  return quorin_test::Run(QUORIN_FRAME_STOPS, args, options);
}

// Through the kernel's copy, and through the read-write loop where the
// kernel cannot copy (EXDEV, as between file systems on older kernels).
// Bytes of the given size that no piece of a copy repeats at another place.
std::string CopyPattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65521) % 256);
  return bytes;
}

// Small files through the kernel's copy (or the read-write loop where it
// fails), large ones read ahead on a thread of their own: the same bytes,
// and the blocks taken ahead all used.
TEST(CopyFileOver, CopiesByteForByte) {
  for (size_t size : {size_t{200000}, size_t{kReadAheadCopyBytes + 12345}}) {
    const std::string bytes = CopyPattern(size);
    for (const char* kernelError : {"", "18"}) {
      SCOPED_TRACE(std::to_string(size) + " " + kernelError);
      quorin_test::ScratchDir dir;
      quorin_test::WriteFile(dir / "CALLERS", bytes);
      quorin_test::WriteFile(dir / "CALLERS.BAK", "old backup, longer than nothing");
      quorin_test::RunResult result = RunStopsWithShim(dir, {"copy", "CALLERS", "CALLERS.BAK"},
                                                       {{"QUORIN_FAULT_COPY", kernelError}});
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_TRUE(quorin_test::ReadFile(dir / "CALLERS.BAK") == bytes);
      struct stat copy;
      ASSERT_EQ(stat((dir / "CALLERS.BAK").c_str(), &copy), 0);
      EXPECT_LE(static_cast<uint64_t>(copy.st_blocks) * 512, size + (1u << 20));
    }
  }
}

// A source or target that another process holds open for writing is the
// busy stop naming it, with both files as they were; one held open only for
// reading is copied. Where the answer is unknown (the lease call fails, or a
// network file system) the copy goes ahead as without the check.
TEST(CopyFileOver, FileHeldOpenForWritingIsTheBusyStop) {
  // The last two cases hold a file for writing just as the first two do, yet expect a finished
  // copy, since the shim keeps the check from getting an answer.
  struct Case {
    const char* name;
    const char* held;
    int flags;
    std::map<std::string, std::string> shim;
    int exitCode;
  } cases[] = {
      {"source written", "CALLERS", O_WRONLY | O_APPEND, {}, 2},
      {"target written", "CALLERS.BAK", O_WRONLY, {}, 2},
      {"source read", "CALLERS", O_RDONLY, {}, 0},
      {"target read", "CALLERS.BAK", O_RDONLY, {}, 0},
      {"lease call fails", "CALLERS", O_WRONLY, {{"QUORIN_FAULT_LEASE", "37"}}, 0},
      {"network file system", "CALLERS.BAK", O_WRONLY, {{"QUORIN_FAULT_FSTYPE", "6969"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorin_test::ScratchDir dir;
    quorin_test::WriteFile(dir / "CALLERS", "the log\r\n");
    quorin_test::WriteFile(dir / "CALLERS.BAK", "the old backup\r\n");
    quorin_test::OpenHolder holder(dir / c.held, c.flags);
    ASSERT_TRUE(holder.opened);
    quorin_test::RunResult result =
        RunStopsWithShim(dir, {"copy", "CALLERS", "CALLERS.BAK"}, c.shim);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::vector<std::string> screen = quorin_test::LastScreen(result.out);
    if (c.exitCode == 2) {
      int row = RowOf(screen, "I can't update " + std::string(c.held) + "!");
      ASSERT_GT(row, 0) << result.out;
      EXPECT_EQ(screen[row], "Shut down all nodes and try it again.");
      EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS.BAK"), "the old backup\r\n");
    } else {
      EXPECT_GT(RowOf(screen, "done"), 0);
      EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS.BAK"), "the log\r\n");
    }
    EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS"), "the log\r\n");
  }
}

// A writer that opens the source while the copy runs waits in its open; the
// copy is removed, the stop names the source, and the writer's line then goes
// into the source.
// A node that opens the log for writing while it is copied: held at the
// kernel's first copy of a small log, at the first write of a large one's
// read-ahead copy.
TEST(CopyFileOver, WriterDuringTheCopyRemovesTheCopyAndStops) {
  const std::string large = CopyPattern(kReadAheadCopyBytes) + "\r\n";
  for (const std::string& log : {std::string("the log\r\n"), large}) {
    SCOPED_TRACE(log.size());
    quorin_test::ScratchDir dir;
    quorin_test::WriteFile(dir / "CALLERS", log);
    quorin_test::ShimHold hold;
    const char* call = log.size() < kReadAheadCopyBytes ? "copy" : "write";
    auto run = std::async(std::launch::async, [&] {
      return RunStopsWithShim(dir, {"copy", "CALLERS", "CALLERS.BAK"},
                              hold.Env(call, "CALLERS.BAK.$$$"));
    });
    ASSERT_TRUE(hold.WaitHeld());
    quorin_test::AppendingWriter writer(dir / "CALLERS", {"a node's line"});
    EXPECT_TRUE(
        quorin_test::WaitUntil([&] { return quorin_test::LeaseBreaking(dir / "CALLERS"); }));
    hold.Go();
    quorin_test::RunResult result = run.get();
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_GT(RowOf(quorin_test::LastScreen(result.out), "I can't update CALLERS!"), 0)
        << result.out;
    EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK"));
    EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK.$$$"));
    EXPECT_TRUE(quorin_test::ReadFile(dir / "CALLERS") == log + "a node's line\r\n");
  }
}

TEST(CopyFileOver, UncreatableTargetIsTheBusyStop) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS", "line\r\n");
  quorin_test::RunResult result = RunStops(dir, {"copy", "CALLERS", "NODIR/CALLERS.BAK"});
  EXPECT_EQ(result.exitCode, 2);
  std::vector<std::string> screen = quorin_test::LastScreen(result.out);
  int row = RowOf(screen, "I can't update NODIR/CALLERS.BAK!");
  ASSERT_GT(row, 0);
  EXPECT_EQ(screen[row], "The directory NODIR/ does not exist.");
  EXPECT_EQ(RowOf(screen, "done"), 0);
  // The lines joined by a blank, the empty ones left out.
  EXPECT_EQ(result.err,
            "keldrova: I can't update NODIR/CALLERS.BAK! The directory NODIR/ does not exist.\n");
}

// Each cause of a file that cannot be updated has its own words; only a
// file a node holds asks for the nodes to be shut down.
TEST(CopyFileOver, EachCauseHasItsOwnWords) {
  struct Case {
    const char* path;
    int cause;
    const char* words;
  };
  const Case cases[] = {
      {"BACKUP\\CALLERS.BAK", kHeldByNode, "Shut down all nodes and try it again."},
      {"BACKUP\\CALLERS.BAK", ENOENT, "The directory BACKUP\\ does not exist."},
      {"C:\\BAK\\CALLERS.BAK", EROFS, "The file system that holds C:\\BAK\\ is read-only."},
      {"CALLERS.BAK", ENOSPC, "The disk that holds the current directory is full."},
      {"/srv/q/CALLERS.BAK", EDQUOT, "The disk that holds /srv/q/ is full."},
      {"CALLERS.BAK", EISDIR, "CALLERS.BAK is a directory."},
      {"CALLERS", kChangedWhileCopied, "CALLERS changed while it was copied."},
      {"CALLERS.BAK", ENOENT, "No such file or directory."},
      {"BACKUP\\CALLERS.BAK", EACCES, "Permission denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.cause));
    EXPECT_EQ(UpdateCauseText(c.path, c.cause), c.words);
  }
}

TEST(CopyFileOver, ShortWriteIsAnIoStop) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS", std::string(100000, 'c'));
  // The limit lets 4096 of the 100000 bytes through and refuses the rest, so the copy fails after
  // it has begun.
  quorin_test::RunResult result = RunStops(dir, {"copy", "CALLERS", "CALLERS.BAK"}, 4096);
  EXPECT_EQ(result.exitCode, 27);  // EFBIG
  const std::string message = "Error 27 writing CALLERS.BAK: File too large";
  EXPECT_EQ(result.err, "keldrova: " + message + "\n");
  EXPECT_GT(RowOf(quorin_test::LastScreen(result.out), message), 0) << result.out;
  EXPECT_EQ(RowOf(quorin_test::LastScreen(result.out), "done"), 0);
  // The cut copy is removed, so it cannot pass for a backup; the source stays.
  EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK"));
  EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS"), std::string(100000, 'c'));
}

// The copy takes the old target's place only when complete: one that fails
// is removed and the old target stays whole.
TEST(CopyFileOver, FailedCopyLeavesTheOldTargetWhole) {
  for (size_t size : {size_t{100000}, size_t{kReadAheadCopyBytes + 1}}) {
    SCOPED_TRACE(size);
    quorin_test::ScratchDir dir;
    quorin_test::WriteFile(dir / "CALLERS", std::string(size, 'c'));
    quorin_test::WriteFile(dir / "CALLERS.BAK", "the old backup\r\n");
    quorin_test::RunResult result =
        RunStops(dir, {"copy", "CALLERS", "CALLERS.BAK"}, static_cast<int>(size / 3));
    EXPECT_EQ(result.exitCode, 27) << result.err;  // EFBIG
    EXPECT_EQ(result.err, "keldrova: Error 27 writing CALLERS.BAK: File too large\n");
    EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS.BAK"), "the old backup\r\n");
    EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK.$$$"));
  }
}

// A target that is a link has the file it names replaced, with that file's
// mode; the link stays. A copy a killed run left under the temporary's name
// is replaced, never written through.
TEST(CopyFileOver, LinkedTargetHasItsFileReplaced) {
  quorin_test::ScratchDir dir;
  std::filesystem::create_directory(dir / "DISK");
  quorin_test::WriteFile(dir / "CALLERS", "the log\r\n");
  quorin_test::WriteFile(dir / "DISK/REAL.BAK", "the old backup\r\n");
  ASSERT_EQ(chmod((dir / "DISK/REAL.BAK").c_str(), 0600), 0);
  quorin_test::WriteFile(dir / "OTHER", "another file\r\n");
  std::filesystem::create_symlink("../OTHER", dir / "DISK/REAL.BAK.$$$");
  std::filesystem::create_symlink("DISK/REAL.BAK", dir / "CALLERS.BAK");
  quorin_test::RunResult result = RunStops(dir, {"copy", "CALLERS", "CALLERS.BAK"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(std::filesystem::read_symlink(dir / "CALLERS.BAK"), "DISK/REAL.BAK");
  EXPECT_EQ(quorin_test::ReadFile(dir / "DISK/REAL.BAK"), "the log\r\n");
  struct stat status;
  ASSERT_EQ(stat((dir / "DISK/REAL.BAK").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(quorin_test::ReadFile(dir / "OTHER"), "another file\r\n");
  EXPECT_FALSE(quorin_test::Exists(dir / "DISK/REAL.BAK.$$$"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "DISK/REAL.BAK.$$$"));
}

// A source that is no regular file would give no copy or an endless one: a
// stop before the target changes.
TEST(CopyFileOver, SourceThatIsNoRegularFileStops) {
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    const char* message;
  } cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "I can't copy SOURCE: it is a FIFO, not a regular file."},
      {"directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "I can't copy SOURCE: it is a directory, not a regular file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quorin_test::ScratchDir dir;
    c.make(dir / "SOURCE");
    quorin_test::WriteFile(dir / "CALLERS.BAK", "the old backup\r\n");
    quorin_test::RunOptions options;
    options.directory = dir.path;
    options.timeoutSeconds = 20;
    quorin_test::RunResult result =
        quorin_test::Run(QUORIN_FRAME_STOPS, {"copy", "SOURCE", "CALLERS.BAK"}, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "keldrova: " + std::string(c.message) + "\n");
    EXPECT_EQ(quorin_test::ReadFile(dir / "CALLERS.BAK"), "the old backup\r\n");
    EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK.$$$"));
  }
}

TEST(CopyFileOver, FullDeviceIsAnIoStopAndStays) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "CALLERS", "a line\r\n");
  // Writes to /dev/full fail with ENOSPC, and the link makes that happen under the name
  // CALLERS.BAK. The last check ensures that clearing away a failed copy does not delete the
  // device behind the link.
  std::filesystem::create_symlink("/dev/full", dir / "CALLERS.BAK");
  quorin_test::RunResult result = RunStops(dir, {"copy", "CALLERS", "CALLERS.BAK"});
  EXPECT_EQ(result.exitCode, 28);  // ENOSPC
  EXPECT_NE(result.err.find("Error 28 writing CALLERS.BAK"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(StopCleanup, EveryStopRunsItANormalEndDoesNot) {
  // The removed field tells whether the cleanup ran, as the environment variable names KEEP.TMP as
  // the file to delete. The normal end requires that very file, so the helper finds it and runs
  // through.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    bool removed;
  } cases[] = {
      {{"require", "MISSING", "MOSSGARD"}, 1, true},     // fatal stop
      {{"copy", "MISSING", "COPY"}, 2, true},            // I/O stop
      {{"run", "/nonexistent/PKZIP.EXE", ""}, 1, true},  // failed outside program
      {{"require", "KEEP.TMP", "MOSSGARD"}, 0, false},   // normal end
  };
  for (const Case& c : cases) {
    quorin_test::ScratchDir dir;
    quorin_test::WriteFile(dir / "KEEP.TMP", "half written");
    quorin_test::RunResult result =
        RunStops(dir, c.args, -1, {{"QUORIN_TEST_CLEANUP", dir / "KEEP.TMP"}});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(quorin_test::Exists(dir / "KEEP.TMP"), !c.removed) << c.args[0] << " " << c.args[1];
  }
}

TEST(AppendTextLine, FailedAppendLeavesTheFileAsItWas) {
  quorin_test::ScratchDir dir;
  // 4090 letters and a line end make 4092 bytes, which leaves 4 under the limit of 4096. The new
  // line has 15 characters, so only a part can fit, and that part has to be taken back.
  const std::string before = std::string(4090, 'x') + "\r\n";
  quorin_test::WriteFile(dir / "STATGRAF.DAT", before);
  quorin_test::RunResult result =
      RunStops(dir, {"append", "STATGRAF.DAT", "12-21-1992, 235"}, 4096);
  EXPECT_EQ(result.exitCode, 27);  // EFBIG
  EXPECT_NE(result.err.find("Error 27 writing STATGRAF.DAT"), std::string::npos) << result.err;
  EXPECT_EQ(quorin_test::ReadFile(dir / "STATGRAF.DAT"), before);
}

// Many lines through one appender leave what one AppendTextLine per line
// leaves, also when a size limit stops the run anywhere among them: the
// earlier lines and the whole lines before the limit, the same report.
TEST(TextAppender, SameFileAsOneAppendPerLine) {
  const std::string before = "earlier line\r\nunended";
  for (int limit : {-1, 0, 20, 25, 26, 40, 41, 100, 333, 600, 1001, 1777}) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime writes a file as the program starts, which a
    // limit of 0 ends with SIGXFSZ before the program can ignore it.
    if (limit == 0) continue;
#endif
    SCOPED_TRACE(limit);
    quorin_test::RunResult runs[2];
    std::string files[2];
    const char* modes[] = {"append-lines", "append-each"};
    for (int i = 0; i < 2; ++i) {
      quorin_test::ScratchDir dir;
      quorin_test::WriteFile(dir / "KV_UNK.LST", before);
      runs[i] = RunStops(dir, {modes[i], "KV_UNK.LST", "40"}, limit);
      files[i] = quorin_test::ReadFile(dir / "KV_UNK.LST");
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
    EXPECT_EQ(runs[0].err, runs[1].err);
    EXPECT_EQ(runs[0].exitCode, limit < 0 || limit > 1777 ? 0 : 27) << runs[0].err;
    EXPECT_EQ(files[0].compare(0, before.size(), before), 0);
  }
}

TEST(CopyFileOver, MissingSourceIsAnIoStop) {
  quorin_test::ScratchDir dir;
  quorin_test::RunResult result = RunStops(dir, {"copy", "NOTHERE", "CALLERS.BAK"});
  EXPECT_EQ(result.exitCode, 2);  // ENOENT
  EXPECT_NE(result.err.find("Error 2 opening NOTHERE: No such file or directory"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(quorin_test::Exists(dir / "CALLERS.BAK"));
}

TEST(AppendTextLine, FullFileSystemIsAnIoStop) {
  quorin_test::ScratchDir dir;
  // The file already fills the limit of 4096 exactly, so not a single byte of the new line fits,
  // unlike the append above that can begin.
  quorin_test::WriteFile(dir / "STATGRAF.DAT", std::string(4096, 'g'));
  quorin_test::RunResult result = RunStops(dir, {"append", "STATGRAF.DAT", "new"}, 4096);
  EXPECT_EQ(result.exitCode, 27);
  EXPECT_NE(result.err.find("STATGRAF.DAT: File too large"), std::string::npos) << result.err;
}

// The launcher sets its number only when a child cannot start: the missing program gives 2, while
// /bin/false starts and ends with 1, so the number is still 0. Each case is a new process; within
// one, the earlier 2 would stay and show for /bin/false too.
TEST(RunProgram, FailuresStopWithTheLauncherNumber) {
  quorin_test::ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"run", "/bin/true", ""}, 0, "done"},
      {{"run", "/no/such/PKZIP.EXE", ""}, 1, "Error 2 while spawning /no/such/PKZIP.EXE!"},
      {{"run", "/bin/false", ""}, 1, "Error 0 while spawning /bin/false!"},
  };
  for (const Case& c : cases) {
    quorin_test::RunResult result = RunStops(dir, c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
    EXPECT_GT(RowOf(quorin_test::LastScreen(result.out), c.message), 0) << result.out;
    EXPECT_EQ(result.err, c.exitCode == 0 ? "" : "keldrova: " + c.message + "\n");
  }
}

TEST(FrameStart, DeclaredOptionsReachTheProgramAndTheirMisuseStopsFirst) {
  quorin_test::ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the screen's first row; the whole output when exiting early
    std::string err;
  } cases[] = {
      {{"value", "--with", "x y"}, 0, "with x y", ""},
      {{"--with=\xE2\x96\x88", "value"}, 0, "with \u2588", ""},  // as the screen shows it
      {{"value"}, 0, "without", ""},
      {{"value", "--", "--with", "x"}, 0, "without", ""},
      {{"--help", "--with"}, 0, "Usage: library_frame_stops MODE [ARGUMENTS]\n", ""},
      {{"value", "--with"},
       1,
       "",
       "keldrova: option --with needs a value; \"keldrova --help\" shows the usage.\n"},
      {{"--with", "--help", "value"},
       1,
       "",
       "keldrova: option --with needs a value, not the option --help; \"keldrova --help\" shows "
       "the usage.\n"},
      {{"value", "--dry-run"},
       1,
       "",
       "keldrova: unknown option --dry-run; \"keldrova --help\" shows the usage.\n"},
  };
  for (const Case& c : cases) {
    quorin_test::RunResult result = RunStops(dir, c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(result.err, c.err) << c.args[0];
    if (c.exitCode == 0 && c.args[0] != "--help") {
      EXPECT_EQ(quorin_test::LastScreen(result.out)[0], c.out);
    } else {
      EXPECT_EQ(result.out, c.out);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// A warning is one line on standard error in UTF-8, the command's name in
// front, and the run goes on; a stop after it says the warning first.
TEST(WarnAboutArgument, OneLineOnStandardErrorAndTheRunGoesOn) {
  quorin_test::ScratchDir dir;
  quorin_test::RunResult run = RunStops(dir, {"warn", "'7,5' is not a number \xDB"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "keldrova: '7,5' is not a number \u2588\n");
  EXPECT_GT(RowOf(quorin_test::LastScreen(run.out), "done"), 0) << run.out;

  run = RunStops(dir, {"warn", "first", "Then a stop."});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "keldrova: first\nkeldrova: Then a stop.\n");
}

// On a terminal the line would land inside the screen: it waits until the
// screen has been given back.
TEST(WarnAboutArgument, OnATerminalAfterTheScreen) {
  quorin_test::PtyRun pty;
  pty.Start([&](int report) {
    quorin_test::WriteAll(report, "ready\n");
    execl(QUORIN_FRAME_STOPS, QUORIN_FRAME_STOPS, "warn", "held back", static_cast<char*>(nullptr));
    _exit(127);
  });
  pty.WaitReady();
  pty.Drain(500);
  int status = pty.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  size_t warning = pty.screen.find("keldrova: held back\n");
  ASSERT_NE(warning, std::string::npos) << pty.screen;
  EXPECT_GT(warning, pty.screen.rfind("done"));
  // Nothing of the screen after it: the screen's last bytes came first.
  EXPECT_EQ(pty.screen.substr(warning), "keldrova: held back\n");
}

}  // namespace
}  // namespace quorin
