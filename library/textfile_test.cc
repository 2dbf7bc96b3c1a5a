/*
 * Checks the text reader and writer against bytes laid down in scratch files, repeating most
 * reader cases with buffers from 1 byte up to 65535 so that the result cannot depend on where a
 * fill ends. Reader tests write a file, open a TextReader, collect its lines through one of the
 * read functions and compare them, the line count and the end state with a table. Writer tests go
 * the other way: they open a TextWriter, write, then close or discard it, and look at the bytes,
 * mode and leftover temporaries on disk. Replacing modes must be closed before the target shows
 * new text, so those tests look at the target both before and after the close. The remaining tests
 * compare the carriage return search with std::find and check reads at a file offset.
 */
#include "textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace quorin {
namespace {

using Lines = std::vector<std::string>;

// Chooses the read function ReadAll drives. Cut, View and Each are expected to give the same
// lines, cut to 255 characters; Whole keeps long lines entire.
enum class ReadMode { Cut, Whole, View, Each };

// Reads the file to its end in one mode and returns its lines. The checks inside it run for each
// caller: the reader must be at its end after the last line, and its count must equal the lines
// handed out, so a failed last read may not be counted.
Lines ReadAll(const std::string& path, size_t bufferSize, ReadMode mode) {
  TextReader reader;
  EXPECT_TRUE(OpenTextReader(reader, path, bufferSize));
  Lines lines;
  std::string line;
  std::string_view view;
  if (mode == ReadMode::Each) {
    ForEachTextLineView(reader, [&](std::string_view each) { lines.emplace_back(each); });
  }
  // Each mode has already taken all lines through its callback, so the loop is skipped for it; the
  // Each label in the switch just completes the cases.
  while (mode != ReadMode::Each) {
    bool read = false;
    switch (mode) {
      case ReadMode::Cut:
        read = ReadTextLine(reader, line);
        break;
      case ReadMode::Whole:
        read = ReadWholeTextLine(reader, line);
        break;
      case ReadMode::View:
      case ReadMode::Each:
        read = ReadTextLineView(reader, view);
        // Copied into a string before the next read, so that the collected lines do not depend on
        // what the view points at.
        line = view;
        break;
    }
    // Tested before the push, so that the failed read at the end adds no empty line. That keeps an
    // empty file, {}, apart from a file with one empty line, {""}.
    if (!read) break;
    lines.push_back(line);
  }
  EXPECT_TRUE(TextReaderAtEnd(reader));
  EXPECT_EQ(reader.lines, lines.size());
  CloseTextReader(reader);
  return lines;
}

// Shorthand for the two string-reading modes. A scoped enum does not convert to bool, so a call
// with a ReadMode still picks the other overload.
Lines ReadAll(const std::string& path, size_t bufferSize, bool whole = false) {
  return ReadAll(path, bufferSize, whole ? ReadMode::Whole : ReadMode::Cut);
}

struct ReadCase {
  const char* name;
  std::string bytes;
  Lines expected;
};

// Line ends and end-of-file marks, for every way of reading a line.
std::vector<ReadCase> LineEndCases() {
  // Joined on as a separate string because a hex escape takes all hex digits after it: "\x1aef"
  // would be one oversized escape, not byte 26 followed by "ef".
  const std::string sub(1, '\x1a');
  // Traced for "a\r\r\nb": the first CR ends "a", the second ends an empty line and takes the LF
  // with it, and "b" is a last line without an end. The row with a NUL gives its lengths, 6 and 4,
  // because a plain literal would stop at the NUL.
  return {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"lone LF is ordinary", "ab\ncd\r\n", {"ab\ncd"}},
      {"LF first is ordinary", "\nab\r\n", {"\nab"}},
      {"one LF skipped", "ab\r\n\ncd\r\n", {"ab", "\ncd"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"no last line end", "ab\r\ncd", {"ab", "cd"}},
      {"empty file", "", {}},
      {"one empty line", "\r\n", {""}},
      {"empty lines count", "\r\n\r\n\r\nx\r\n", {"", "", "", "x"}},
      {"26 mid line", "ab\r\ncd" + sub + "ef\r\ngh\r\n", {"ab", "cd"}},
      {"26 first", sub + "ab\r\n", {}},
      {"26 after CR LF", "ab\r\n" + sub + "\r\n", {"ab"}},
      {"26 after CR", "ab\r" + sub + "\n", {"ab"}},
      {"NUL and high bytes", std::string("a\0b\xb0\r\n", 6), {std::string("a\0b\xb0", 4)}},
  };
}

TEST(TextReader, LineEndsAndEndOfFileMarks) {
  const std::vector<ReadCase> cases = LineEndCases();
  quorin_test::ScratchDir dir;
  for (const ReadCase& c : cases) {
    quorin_test::WriteFile(dir / "T.TXT", c.bytes);
    // Tiny buffers put every line end and mark on a buffer boundary.
    for (size_t bufferSize : {1, 2, 3, 5, 64, 65535}) {
      EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize), c.expected)
          << c.name << ", buffer " << bufferSize;
    }
  }
}

// A raw reader gives every byte: each line whole with its own end, byte 26
// and long lines as they are, a last line without an end as it stands. The
// lines put together are the file, however the buffer cuts it.
TEST(TextReaderRaw, LinesWithTheirEndsPutTogetherAreTheFile) {
  const std::string sub(1, '\x1a');
  // Longer than all the buffers below but 65535, so this one line has to be put together from many
  // fills.
  const std::string nul(4096, '\0');
  // Here the expected lines keep their ends, so joining them gives back the input: "a\r", "\r\n"
  // and "b" make up "a\r\r\nb" again. Byte 26 is plain data in this mode and what follows it is
  // still read.
  const struct {
    const char* name;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab\r\n", "cd\r\n"}},
      {"CR alone", "ab\rcd\r", {"ab\r", "cd\r"}},
      {"lone LF is ordinary", "ab\ncd\r\n", {"ab\ncd\r\n"}},
      {"one LF taken", "ab\r\n\ncd\r\n", {"ab\r\n", "\ncd\r\n"}},
      {"CR CR LF", "a\r\r\nb", {"a\r", "\r\n", "b"}},
      {"no last line end", "ab\r\ncd", {"ab\r\n", "cd"}},
      {"last line only LFs", "ab\r\n\n\n", {"ab\r\n", "\n\n"}},
      {"empty file", "", {}},
      {"26 mid line and after",
       "ab\r\ncd" + sub + "ef\r\n" + sub + "\r\n",
       {"ab\r\n", "cd" + sub + "ef\r\n", sub + "\r\n"}},
      {"NUL block before a line", nul + "JOHN\r\n", {nul + "JOHN\r\n"}},
      {"300 characters", std::string(300, 'L') + "\r\n", {std::string(300, 'L') + "\r\n"}},
  };
  quorin_test::ScratchDir dir;
  for (const auto& c : cases) {
    quorin_test::WriteFile(dir / "T.TXT", c.bytes);
    // Tiny buffers put every CR, LF and mark on a buffer boundary.
    for (size_t bufferSize : {1, 2, 3, 5, 64, 65535}) {
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", bufferSize));
      // Set after the open and before the first read, so that the whole file is read in one mode.
      reader.raw = true;
      Lines lines;
      // No line here starts at so high an offset, so the limit does not stop the read before the
      // end of the file.
      ForEachRawLineBefore(reader, UINT64_MAX,
                           [&](std::string_view line) { lines.emplace_back(line); });
      EXPECT_EQ(lines, c.expected) << c.name << ", buffer " << bufferSize;
      EXPECT_EQ(reader.lines, lines.size()) << c.name << ", buffer " << bufferSize;
      EXPECT_TRUE(TextReaderAtEnd(reader)) << c.name << ", buffer " << bufferSize;
    }
  }
}

// A raw read up to an offset stops at the first line that starts there or
// after, and goes on from it.
TEST(TextReaderRaw, StopsAtTheLineThatStartsAtTheLimit) {
  quorin_test::ScratchDir dir;
  // The lines start at offsets 0, 4 and 7: "ab\r\n" fills bytes 0 to 3, "cd\r" 4 to 6 and "ef\r\n"
  // 7 to 10. The limits 4 and 5 below fall on a line start and just after it.
  quorin_test::WriteFile(dir / "T.TXT", "ab\r\ncd\ref\r\n");
  for (size_t bufferSize : {1, 3, 65535}) {
    TextReader reader;
    ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", bufferSize));
    reader.raw = true;
    Lines first, rest;
    ForEachRawLineBefore(reader, 4, [&](std::string_view line) { first.emplace_back(line); });
    EXPECT_EQ(first, (Lines{"ab\r\n"})) << bufferSize;
    // The offset has to count bytes handed out, not bytes loaded: a 65535-byte buffer has room for
    // the whole file, yet the answer is still 4. With a 1-byte buffer the LF at byte 3 must
    // already be counted to the first line.
    EXPECT_EQ(TextReaderOffset(reader), 4u) << bufferSize;
    // The same limit again hands out nothing, since the next line starts at 4, which is not before
    // 4.
    ForEachRawLineBefore(reader, 4, [&](std::string_view line) { first.emplace_back(line); });
    EXPECT_EQ(first.size(), 1u) << bufferSize;
    // "cd\r" starts before 5 and is read whole.
    ForEachRawLineBefore(reader, 5, [&](std::string_view line) { first.emplace_back(line); });
    EXPECT_EQ(first, (Lines{"ab\r\n", "cd\r"})) << bufferSize;
    ForEachRawLineBefore(reader, UINT64_MAX,
                         [&](std::string_view line) { rest.emplace_back(line); });
    EXPECT_EQ(rest, (Lines{"ef\r\n"})) << bufferSize;
  }
}

// Of the 300 characters a cut read keeps 255 and drops the other 45, which must not turn up as a
// line of their own. The line of exactly 255 passes unchanged in both modes, and "x" shows that
// reading goes on correctly after each.
TEST(TextReader, LongLinesKeep255OrAll) {
  quorin_test::ScratchDir dir;
  const std::string longLine(300, 'L');
  quorin_test::WriteFile(dir / "T.TXT", longLine + "\r\n" + std::string(255, 'M') + "\rx");
  for (size_t bufferSize : {7, 256, 65535}) {
    EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize),
              (Lines{std::string(255, 'L'), std::string(255, 'M'), "x"}))
        << bufferSize;
    EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, true),
              (Lines{longLine, std::string(255, 'M'), "x"}))
        << bufferSize;
  }
}

TEST(TextReaderView, SameLinesAsReadTextLine) {
  quorin_test::ScratchDir dir;
  for (const ReadCase& c : LineEndCases()) {
    quorin_test::WriteFile(dir / "T.TXT", c.bytes);
    for (size_t bufferSize : {1, 2, 3, 5, 64, 65535}) {
      EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, ReadMode::View), c.expected)
          << c.name << ", buffer " << bufferSize;
    }
  }
}

TEST(TextReaderEach, SameLinesAsReadTextLine) {
  quorin_test::ScratchDir dir;
  for (const ReadCase& c : LineEndCases()) {
    quorin_test::WriteFile(dir / "T.TXT", c.bytes);
    // Has 17 besides the sizes used for views, one byte more than a 16-byte compare.
    for (size_t bufferSize : {1, 2, 3, 5, 17, 64, 65535}) {
      EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, ReadMode::Each), c.expected)
          << c.name << ", buffer " << bufferSize;
    }
  }
}

// Takes one line with ReadTextLine and the rest through the callback, on the same reader. The
// callback must start at the byte after the first line and keep counting from 1.
TEST(TextReaderEach, GoesOnWhereALineReadLeftOff) {
  // Lines longer than a 16-byte compare, with the CR at every offset of one.
  quorin_test::ScratchDir dir;
  std::string bytes = "first\r";
  Lines expected;
  for (int length = 0; length < 40; ++length) {
    std::string body(static_cast<size_t>(length), static_cast<char>('a' + length % 26));
    // Even lengths end in CR LF, odd ones in CR alone. The first body is empty, so the data runs
    // "first\r\r\n": the second CR ends an empty line and does not belong to the end of "first".
    bytes += body + (length % 2 ? "\r" : "\r\n");
    expected.push_back(body);
  }
  quorin_test::WriteFile(dir / "T.TXT", "\n" + bytes);
  TextReader reader;
  // The file is 847 bytes long, so a 100-byte buffer has to be refilled several times within the
  // callback loop.
  ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", 100));
  std::string line;
  ASSERT_TRUE(ReadTextLine(reader, line));
  EXPECT_EQ(line, "\nfirst");
  Lines rest;
  ForEachTextLineView(reader, [&](std::string_view each) { rest.emplace_back(each); });
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(reader.lines, expected.size() + 1);
  EXPECT_TRUE(TextReaderAtEnd(reader));
}

TEST(CarriageReturns, EachAsAPlainSearchFindsIt) {
  // Buffers of every length around the 64-byte blocks, CRs sparse, dense
  // and in runs; the search goes on 1 to 3 bytes after each CR found, so
  // that it also starts past CRs not handed out yet.
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so each run tests the same buffers. Unsigned arithmetic
  // wraps by definition, and the upper 16 bits are used because the low bits of such a generator
  // repeat after short periods.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (unsigned density : {1u, 8u, 40u, 100u}) {
    for (size_t length = 0; length <= 300; ++length) {
      std::string bytes(length, 'a');
      // Density is the percentage of CRs; at 100 the buffer is nothing else. The other bytes are
      // split between LF and 'a', so a search that takes LF for CR would be caught.
      for (char& c : bytes) c = next() % 100 < density ? '\r' : (next() % 2 ? '\n' : 'a');
      const char* begin = bytes.data();
      const char* end = begin + bytes.size();
      // Starts up to two bytes in, but inside the buffer: with length 1 the second remainder makes
      // it 0. Length 0 is handled apart, as a remainder by zero is undefined.
      const char* at = begin + (length > 0 ? next() % 3 % length : 0);
      CarriageReturns crs = FindCarriageReturnsIn(at, end);
      for (;;) {
        const char* plain = std::find(at, end, '\r');
        const char* found = NextCarriageReturn(crs, at);
        // The search reports no further CR as null while std::find returns the end, so null is
        // mapped to the end before comparing.
        ASSERT_EQ(found == nullptr ? end : found, plain)
            << "density " << density << ", length " << length << ", from " << (at - begin);
        if (found == nullptr) break;
        at = found + 1 + next() % 3;
        // A start exactly at the end is still asked and must find nothing; past the end there is
        // no valid range to search.
        if (at > end) break;
      }
    }
  }
}

TEST(TextReaderView, LongLinesAndLinesOverBufferBorders) {
  quorin_test::ScratchDir dir;
  // Lines of every length from 0 to 300 with all three line ends, so that
  // each buffer size below cuts some line at every offset. The second LF of
  // "\r\n\n" is the first character of the next line.
  std::string bytes;
  Lines expected;
  const char* ends[] = {"\r\n", "\r", "\r\n\n"};
  std::string carried;
  for (int length = 0; length <= 300; ++length) {
    std::string body(static_cast<size_t>(length), static_cast<char>('A' + length % 26));
    // The smallest length that meets this test is 3, so index 1 exists.
    if (length % 7 == 3) body[1] = '\n';  // a lone LF is kept in the line
    bytes += body + ends[length % 3];
    // The carried LF counts towards the 255. Length 2 ends in "\r\n\n", so the next line is
    // expected as "\nD\nD"; length 255 also gets a carried LF, making 256 characters, and loses
    // its last one.
    expected.push_back((carried + body).substr(0, 255));
    carried = length % 3 == 2 ? "\n" : "";
  }
  // A last line with no end and longer than the limit, so the cut must also work when the file
  // ends before a CR is found.
  bytes += std::string(400, 'E');
  expected.push_back((carried + std::string(400, 'E')).substr(0, 255));
  quorin_test::WriteFile(dir / "T.TXT", bytes);
  // The sizes 254 to 257 lie around the 255-character limit, where a full buffer and a full line
  // nearly coincide.
  for (size_t bufferSize : {1, 2, 7, 254, 255, 256, 257, 1000, 65535}) {
    EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, ReadMode::View), expected) << bufferSize;
    EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, ReadMode::Each), expected) << bufferSize;
    EXPECT_EQ(ReadAll(dir / "T.TXT", bufferSize, ReadMode::Cut), expected) << bufferSize;
  }

  // A stop before line n, asked once a line over every buffer border: the
  // lines before it handed, the reader left at it, nothing more read.
  for (size_t bufferSize : {1, 2, 7, 255, 256, 1000, 65535}) {
    // With 302 expected lines the stops cover before the first line, after one, in the middle,
    // after the last and, with 303, not at all.
    for (size_t stopAt :
         {size_t{0}, size_t{1}, size_t{150}, expected.size(), expected.size() + 1}) {
      std::string label = std::to_string(bufferSize) + ", stop before " + std::to_string(stopAt);
      TextReader reader;
      ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", bufferSize));
      Lines got;
      size_t asked = 0;
      // The stop question comes before each line and once more at the end, and asked++ makes it
      // answer yes on call number stopAt, counted from 0. Stop 0 gives one call and no lines; stop
      // 303 gives 303 calls, all answered no.
      bool ended = ForEachTextLineViewUntil(
          reader, UINT64_MAX, [&] { return asked++ == stopAt; },
          [&](std::string_view line) { got.emplace_back(line); });
      // True means the file ran out without a stop. Stopping at 302, after the last line, still
      // counts as stopped and gives false.
      EXPECT_EQ(ended, stopAt > expected.size()) << label;  // asked at the end too
      EXPECT_EQ(asked, std::min(stopAt, expected.size()) + 1) << label;
      EXPECT_EQ(got, Lines(expected.begin(), expected.begin() + std::min(stopAt, expected.size())))
          << label;
      EXPECT_EQ(reader.lines, got.size()) << label;
      std::string next;
      // The line the loop stopped before must be the next one read, so stopping may not consume
      // any of it.
      if (stopAt < expected.size()) {
        ASSERT_TRUE(ReadTextLine(reader, next)) << label;
        EXPECT_EQ(next, expected[stopAt]) << label;
      }
    }
  }
}

TEST(TextReaderView, MixesWithReadTextLineAndEndsAtClose) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "T.TXT", "one\r\ntwo\r\nthree\r\nfour");
  TextReader reader;
  // Four bytes hold just "one\r", so the LF can arrive in the next fill, after the switch from a
  // view read to a string read. ReadTextLine must still skip it to return "two".
  ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", 4));
  std::string_view view;
  std::string line;
  EXPECT_TRUE(ReadTextLineView(reader, view));
  EXPECT_EQ(view, "one");
  EXPECT_TRUE(ReadTextLine(reader, line));
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(ReadTextLineView(reader, view));
  EXPECT_EQ(view, "three");
  EXPECT_EQ(reader.lines, 3u);
  CloseTextReader(reader);
  // "four" is still unread here, so the failure comes from the close and not from the end of the
  // file. The view is emptied too and does not keep "three".
  EXPECT_FALSE(ReadTextLineView(reader, view));
  EXPECT_EQ(view, "");
}

TEST(TextReader, MissingFileAndAtEnd) {
  quorin_test::ScratchDir dir;
  TextReader reader;
  EXPECT_FALSE(OpenTextReader(reader, dir / "NONE"));
  EXPECT_EQ(errno, ENOENT);

  quorin_test::WriteFile(dir / "T.TXT", "a\r\n");
  // Two bytes hold "a\r" and leave the LF for another fill, which the end check has to look
  // beyond.
  ASSERT_TRUE(OpenTextReader(reader, dir / "T.TXT", 2));
  EXPECT_FALSE(TextReaderAtEnd(reader));
  std::string line;
  EXPECT_TRUE(ReadTextLine(reader, line));
  EXPECT_TRUE(TextReaderAtEnd(reader));  // the LF after the last CR is skipped
  EXPECT_FALSE(ReadTextLine(reader, line));
  // A failed read clears the string, which held "a" from the read before.
  EXPECT_EQ(line, "");
}

TEST(TextWriter, WritesLinesWithCrLfThroughTheBuffer) {
  quorin_test::ScratchDir dir;
  // The old text is 25 bytes and the new one 17, so a file that was not truncated would show a
  // leftover tail.
  quorin_test::WriteFile(dir / "OUT.TXT", "old contents that must go");
  for (size_t bufferSize : {1, 3, 65535}) {
    TextWriter writer;
    ASSERT_TRUE(OpenTextWriter(writer, dir / "OUT.TXT", WriteMode::Create, bufferSize));
    WriteTextLine(writer, "first");
    // WriteText adds no line end, so the two calls make up the single line "second".
    WriteText(writer, "sec");
    WriteTextLine(writer, "ond");
    WriteTextLine(writer, "");
    CloseTextWriter(writer);
    EXPECT_EQ(quorin_test::ReadFile(dir / "OUT.TXT"), "first\r\nsecond\r\n\r\n") << bufferSize;
  }
}

TEST(TextWriter, CannotOpenReportsErrno) {
  quorin_test::ScratchDir dir;
  TextWriter writer;
  EXPECT_FALSE(OpenTextWriter(writer, dir / "NODIR/OUT.TXT", WriteMode::Create));
  EXPECT_EQ(errno, ENOENT);
  // After a failed open the writer has nothing to finish, and closing it counts as success.
  EXPECT_TRUE(TryCloseTextWriter(writer));
}

// A replacement leaves its target as it was until it is complete: a reader
// that opened the old file reads it whole, and the new file takes the old
// one's mode and, through a symbolic link, the linked file's place.
TEST(TextWriter, ReplacementTakesThePlaceOnlyWhenClosed) {
  for (bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
    quorin_test::ScratchDir dir;
    std::string target = dir / "LIST.TXT";
    std::string file = throughLink ? dir / "REAL.TXT" : target;
    quorin_test::WriteFile(file, "old\r\n");
    // An unusual mode, unlikely to result from default creation, so finding it later shows that it
    // was carried over to the new file.
    ASSERT_EQ(chmod(file.c_str(), 0604), 0);
    if (throughLink) {
      // A relative link is resolved from the directory that holds it, so the writer must find
      // REAL.TXT there and not in the working directory.
      ASSERT_EQ(symlink("REAL.TXT", target.c_str()), 0);
    }
    // Opened before the replacement and read after it. A rename changes which file the name leads
    // to, while an open descriptor stays with the old file.
    int reader = open(target.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    TextWriter writer;
    // With a 4-byte buffer the lines do not fit in memory and must reach the disk before the
    // close, yet the target still has to read as old.
    ASSERT_TRUE(OpenTextWriter(writer, target, WriteMode::Replace, 4));
    WriteTextLine(writer, "new lines");
    WriteTextLine(writer, "more");
    EXPECT_EQ(quorin_test::ReadFile(target), "old\r\n");
    CloseTextWriter(writer);

    EXPECT_EQ(quorin_test::ReadFile(target), "new lines\r\nmore\r\n");
    char bytes[16];
    ssize_t got = read(reader, bytes, sizeof bytes);
    close(reader);
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0), "old\r\n");
    struct stat status;
    // lstat looks at the name itself and shows whether the link survived; stat on the real file
    // then gives the mode of the new contents.
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    EXPECT_EQ(S_ISLNK(status.st_mode), throughLink);
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    // Both names are checked, because through a link the temporary could lie beside the link or
    // beside the file it leads to.
    EXPECT_FALSE(quorin_test::Exists(ReplacementName(target)));
    EXPECT_FALSE(quorin_test::Exists(ReplacementName(file)));
  }
}

// Discarded, or failing at its write or its rename, a replacement leaves the
// target as it was and no temporary.
TEST(TextWriter, FailedOrDiscardedReplacementLeavesTheOldFile) {
  quorin_test::ScratchDir dir;
  std::string target = dir / "LIST.TXT";
  quorin_test::WriteFile(target, "old\r\n");
  {
    TextWriter writer;
    ASSERT_TRUE(OpenTextWriter(writer, target, WriteMode::Replace));
    WriteTextLine(writer, "new");
    DiscardTextWriter(writer);
  }
  {
    // Goes out of scope without a close or a discard, which must have the same effect as a
    // discard: target untouched, temporary removed.
    TextWriter writer;  // left unfinished
    ASSERT_TRUE(OpenTextReplacement(writer, target, dir / "LIST.TMP"));
    WriteTextLine(writer, "new");
  }
  EXPECT_EQ(quorin_test::ReadFile(target), "old\r\n");
  EXPECT_FALSE(quorin_test::Exists(ReplacementName(target)));
  EXPECT_FALSE(quorin_test::Exists(dir / "LIST.TMP"));

  // Writes to /dev/full fail with ENOSPC, so a link to it under the temporary's name makes the
  // write fail while the open succeeds.
  ASSERT_EQ(symlink("/dev/full", (dir / "FULL.TMP").c_str()), 0);
  TextWriter full;
  ASSERT_TRUE(OpenTextReplacement(full, target, dir / "FULL.TMP"));
  WriteTextLine(full, "new");
  EXPECT_FALSE(TryCloseTextWriter(full));
  EXPECT_EQ(errno, ENOSPC);
  // Tells the two failures apart: here the data could not be written, so the rename was not the
  // cause. The directory case below sets the flag.
  EXPECT_FALSE(full.renameFailed);
  EXPECT_FALSE(quorin_test::Exists(dir / "FULL.TMP"));

  // A file cannot be renamed over a directory. The open still succeeds, as the text goes to a
  // temporary beside it, and the error shows at the close.
  ASSERT_EQ(mkdir((dir / "TAKEN").c_str(), 0755), 0);
  TextWriter taken;
  ASSERT_TRUE(OpenTextWriter(taken, dir / "TAKEN", WriteMode::Replace));
  WriteTextLine(taken, "new");
  EXPECT_FALSE(TryCloseTextWriter(taken));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(taken.renameFailed);
  EXPECT_FALSE(quorin_test::Exists(ReplacementName(dir / "TAKEN")));
  EXPECT_EQ(quorin_test::ReadFile(target), "old\r\n");
}

// When exists is false no file is made and before is left unused.
struct AppendCase {
  const char* name;
  bool exists;
  std::string before;
  std::string after;  // after appending the line "new"
};

TEST(TextWriter, AppendReplacementTakesEffectWholeOrNotAtAll) {
  // An end mark and all that follows it are dropped before the append: "a\r\n\x1a junk" becomes
  // "a\r\nnew\r\n". A last line without an end first gets a CR LF, and other bytes, NUL and 0xff
  // among them, are copied unchanged.
  struct Row {
    const char* name;
    bool exists;
    std::string before, after;  // after appending the line "new"
  } rows[] = {
      {"missing", false, "", "new\r\n"},
      {"empty", true, "", "new\r\n"},
      {"whole lines", true, "a\r\nb\r\n", "a\r\nb\r\nnew\r\n"},
      {"unended last line", true, "a\r\nb", "a\r\nb\r\nnew\r\n"},
      {"end mark near the end", true, "a\r\n\x1a junk", "a\r\nnew\r\n"},
      {"odd bytes kept", true, std::string("x\n\xff\0y\r\n", 7),
       std::string("x\n\xff\0y\r\n", 7) + "new\r\n"},
  };
  for (const Row& row : rows) {
    quorin_test::ScratchDir dir;
    const std::string target = dir / "STATGRAF.DAT";
    if (row.exists) {
      quorin_test::WriteFile(target, row.before);
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    TextWriter writer;
    ASSERT_TRUE(OpenTextWriter(writer, target, WriteMode::AppendReplace)) << row.name;
    WriteTextLine(writer, "new");
    // Flushed first, so the checks below do not pass merely because the new line was still waiting
    // in the buffer.
    ASSERT_TRUE(FlushTextWriter(writer));
    // Until it is closed the file is as it was (a missing one is not made).
    EXPECT_EQ(quorin_test::Exists(target), row.exists) << row.name;
    EXPECT_EQ(quorin_test::ReadFile(target), row.before) << row.name;
    CloseTextWriter(writer);
    EXPECT_EQ(quorin_test::ReadFile(target), row.after) << row.name;
    EXPECT_FALSE(quorin_test::Exists(ReplacementName(target))) << row.name;
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // A file that was missing has no earlier mode to keep, so its mode is left unchecked.
    if (row.exists) {
      EXPECT_EQ(info.st_mode & 07777, 0640u) << row.name;
    }

    // Discarded, the append is not made at all.
    TextWriter dropped;
    ASSERT_TRUE(OpenTextWriter(dropped, target, WriteMode::AppendReplace));
    WriteTextLine(dropped, "dropped");
    DiscardTextWriter(dropped);
    EXPECT_EQ(quorin_test::ReadFile(target), row.after) << row.name;
    EXPECT_FALSE(quorin_test::Exists(ReplacementName(target))) << row.name;
  }
}

TEST(TextWriter, AppendReplacementOfADeviceOrADirectory) {
  // A device is appended to in place: no temporary beside it.
  TextWriter device;
  ASSERT_TRUE(OpenTextWriter(device, "/dev/null", WriteMode::AppendReplace));
  // An empty target marks a writer with no rename to do at its close.
  EXPECT_TRUE(device.target.empty());
  WriteTextLine(device, "gone");
  CloseTextWriter(device);
  quorin_test::ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "TAKEN").c_str(), 0755), 0);
  TextWriter taken;
  // Unlike Replace, which finds out at the close, this mode already fails at the open when the
  // target is a directory.
  EXPECT_FALSE(OpenTextWriter(taken, dir / "TAKEN", WriteMode::AppendReplace));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(quorin_test::Exists(ReplacementName(dir / "TAKEN")));
}

TEST(AppendTextLine, CutsAtTheMarkAndEndsTheLastLine) {
  const std::string sub(1, '\x1a');
  // The mark is looked for in the last 128 bytes. Followed by 127 characters it is the first of
  // these and the file is cut there; followed by 128 it lies one byte too early and stays as data.
  const std::string z127(127, 'z'), z128(128, 'z');
  const AppendCase cases[] = {
      {"missing file", false, "", "new\r\n"},
      {"empty file", true, "", "new\r\n"},
      {"ended last line", true, "a\r\n", "a\r\nnew\r\n"},
      {"unended last line", true, "a", "a\r\nnew\r\n"},
      {"last line ends with CR alone", true, "a\r", "a\r\nnew\r\n"},
      {"lone LF does not end a line", true, "a\n", "a\n\r\nnew\r\n"},
      {"mark after line", true, "a\r\n" + sub, "a\r\nnew\r\n"},
      {"first of two marks", true, "a\r\n" + sub + "b" + sub, "a\r\nnew\r\n"},
      {"mark in unended line", true, "a" + sub + sub, "a\r\nnew\r\n"},
      {"only a mark", true, sub, "new\r\n"},
      {"mark opens the last 128", true, "ab\r\n" + sub + z127, "ab\r\nnew\r\n"},
      {"mark before the last 128", true, "ab" + sub + z128, "ab" + sub + z128 + "\r\nnew\r\n"},
  };
  quorin_test::ScratchDir dir;
  int fileNumber = 0;
  for (const AppendCase& c : cases) {
    // A new name for each case, so that the missing file is really missing and no case sees
    // another's bytes.
    std::string name = std::to_string(++fileNumber);
    name += ".TXT";
    std::string path = dir / name;
    if (c.exists) quorin_test::WriteFile(path, c.before);
    AppendTextLine(path, "new");
    EXPECT_EQ(quorin_test::ReadFile(path), c.after) << c.name;
  }
}

// "one" has no line end, so the first append must add it, while the second finds the line already
// ended and adds none.
TEST(AppendTextLine, AppendedLinesReadBack) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "LOG", "one");
  AppendTextLine(dir / "LOG", "two");
  AppendTextLine(dir / "LOG", "three");
  EXPECT_EQ(ReadAll(dir / "LOG", 4), (Lines{"one", "two", "three"}));
}

// Whole reads at an offset, shorter only where the file ends; the
// descriptor's own position stays where it was.
TEST(ReadFullyAt, ReadsUpToTheEndOfTheFile) {
  quorin_test::ScratchDir dir;
  quorin_test::WriteFile(dir / "DATA", "0123456789");
  int fd = open((dir / "DATA").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Near the end the read comes back short: 5 bytes asked at 8 give "89". At 10, the end, and at
  // 20, beyond it, the result is 0 and not an error.
  const struct {
    off_t offset;
    size_t size;
    std::string expected;
  } cases[] = {
      {0, 10, "0123456789"}, {2, 5, "23456"}, {8, 5, "89"}, {10, 4, ""}, {20, 4, ""}, {3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
    // Filled with '?', so that bytes counted as read but not stored would show up in the
    // comparison.
    std::string bytes(c.size, '?');
    ssize_t got = ReadFullyAt(fd, bytes.data(), c.size, c.offset);
    ASSERT_EQ(got, static_cast<ssize_t>(c.expected.size()));
    EXPECT_EQ(bytes.substr(0, static_cast<size_t>(got)), c.expected);
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  close(fd);
  char byte;
  // Cleared first, so that EBADF must come from the read on the closed descriptor.
  errno = 0;
  EXPECT_EQ(ReadFullyAt(fd, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace quorin
