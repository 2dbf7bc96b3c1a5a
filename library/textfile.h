// Text files of the host: a line ends at CR and one LF after it is skipped
// (a lone LF is an ordinary character), only the first 255 characters of a
// line are kept, byte 26 ends the file wherever it stands; written lines end
// with CR LF. Read and written through big buffers. A raw reader, for a
// program that writes a file back, gives every byte instead: each line
// whole and with its own end, byte 26 an ordinary byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text.h"

namespace quorin {

constexpr size_t kTextBufferSize = 65535;

// Reading. The reader owns its file descriptor (closed by the destructor),
// unless it is a shared reader: one that reads a descriptor it does not own
// with pread from a file offset of its own (the threads of a parallel scan
// share the one open file so).
struct TextReader {
  int fd = -1;
  std::string path;
  std::vector<char> buffer;
  size_t position = 0;
  size_t filled = 0;
  bool ended = false;       // byte 26 seen or end of file reached
  bool skipLf = false;      // a CR ended the last line at the buffer's end
  uint64_t lines = 0;       // lines read so far
  std::string carry;        // a viewed line that ran over a buffer fill
  uint64_t fillOffset = 0;  // file offset of buffer[0]
  uint64_t nextOffset = 0;  // file offset of the next fill
  bool positional = false;  // fills with pread at nextOffset, not read
  bool shared = false;      // fd belongs to another reader: never closed here
  int readError = 0;  // shared readers: errno of a failed read, which ends the reading (no stop)
  uint64_t readEnd = UINT64_MAX;  // positional readers read nothing from here on
  // Positional readers: fills stop a little past here, and go on in small
  // steps after it (a chunk reads little beyond its last line).
  uint64_t fillEnd = UINT64_MAX;
  bool atReadEnd = false;  // reading ended there, not at the file's end
  bool raw = false;        // byte 26 is an ordinary byte (raw lines); set after opening
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
};

// Opens the file (HostPath applied); false with errno set when it cannot be.
bool OpenTextReader(TextReader& reader, std::string_view path, size_t bufferSize = kTextBufferSize);
// Makes the reader the owner of fd, a file opened (and checked) by the
// caller and not read yet; path names it in reports.
void OpenTextReaderOn(TextReader& reader, int fd, std::string_view path,
                      size_t bufferSize = kTextBufferSize);
// Opens the file or stops with the I/O error report.
void OpenTextReaderOrStop(TextReader& reader, std::string_view path,
                          size_t bufferSize = kTextBufferSize);
// Reads the next line into line (at most 255 characters kept); false at the
// end of the file. A read error stops the program with the I/O report.
bool ReadTextLine(TextReader& reader, std::string& line);
// As ReadTextLine, but keeps the whole line however long it is.
bool ReadWholeTextLine(TextReader& reader, std::string& line);
// Makes reader a shared reader of fd (not owned), reading the bytes from
// offset up to readEnd with a buffer of bufferSize (kept when it has that
// size already).
void OpenSharedTextReader(TextReader& reader, int fd, std::string_view path, uint64_t offset,
                          uint64_t readEnd, size_t bufferSize);
// Goes on reading the reader's own file from offset with pread, as if the
// bytes before it had been read and a CR had ended the last line when
// skipLf is set.
void ContinueTextReaderAt(TextReader& reader, uint64_t offset, bool skipLf);
// The file offset of the reader's position (the next unread byte).
inline uint64_t TextReaderOffset(const TextReader& reader) {
  return reader.fillOffset + reader.position;
}
// The part of ReadTextLineView that refills the buffer and gathers a line
// that runs over a buffer fill.
bool ReadTextLineViewRest(TextReader& reader, std::string_view& line);
// As ReadTextLine, but without copying: line views the reader's buffer (or,
// for a line that runs over a buffer fill, a copy the reader keeps) and
// stays valid until the next read or close of the reader.
inline bool ReadTextLineView(TextReader& reader, std::string_view& line) {
  // The usual line lies whole in the buffer with a byte after its CR, so
  // the LF that may follow is skipped at once. Inline: the big logs are
  // read this way, line by line.
  if (!reader.skipLf && reader.position < reader.filled) {
    const char* start = reader.buffer.data() + reader.position;
    const char* end = reader.buffer.data() + reader.filled;
    const char* cr =
        static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(end - start)));
    if (cr != nullptr && cr + 1 < end) {
      size_t length = static_cast<size_t>(cr - start);
      line = std::string_view(start, length < kMaxText ? length : kMaxText);
      reader.position += length + (cr[1] == '\n' ? 2 : 1);
      ++reader.lines;
      return true;
    }
  }
  return ReadTextLineViewRest(reader, line);
}
// The first CR in [at, end), or null: 16 bytes a compare where SSE2 is at
// hand (never reading past end), memchr for the rest.
inline const char* FindCarriageReturn(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - at >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    if (mask != 0) return at + __builtin_ctz(mask);
    at += 16;
  }
#endif
  return static_cast<const char*>(std::memchr(at, '\r', static_cast<size_t>(end - at)));
}
// The CRs of a buffer, found 64 bytes at a time: one mask of the block's CRs,
// then a bit for each, so that the lines of a block cost no search of their
// own (a search per line ended at every line, a branch the CPU could not
// foresee). The last bytes short of a block are searched as before.
struct CarriageReturns {
  const char* next;   // the next block
  const char* end;    // never read at or past
  const char* base;   // the block of mask
  uint64_t mask = 0;  // its CRs not handed out yet
};
inline CarriageReturns FindCarriageReturnsIn(const char* at, const char* end) {
  return CarriageReturns{at, end, at};
}
// The first CR at or after at, or null; at only grows from call to call.
inline const char* NextCarriageReturn(CarriageReturns& crs, const char* at) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (;;) {
    while (crs.mask != 0) {
      const char* found = crs.base + __builtin_ctzll(crs.mask);
      crs.mask &= crs.mask - 1;
      if (found >= at) return found;
    }
    if (crs.end - crs.next < 64) break;
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(crs.next + 16 * i));
      mask |=
          static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr))))
          << (16 * i);
    }
    crs.base = crs.next;
    crs.mask = mask;
    crs.next += 64;
  }
#endif
  return FindCarriageReturn(at > crs.next ? at : crs.next, crs.end);
}
bool TextReaderAtEnd(TextReader& reader);
// Hands every line left to handle(std::string_view) that starts before the
// file offset limit, each as ReadTextLineView gives it; a line that starts
// before the limit is read whole, however far it runs. Before each line,
// and once more at the end of the file, stopBefore() is asked: true leaves
// the reader at that line, unread, and gives false. Returns true at the end
// of the file, or with the reader at the first line that starts at or after
// the limit. The lines of a fill are found with one search each and the
// position kept in locals meanwhile, so neither call may use the reader.
template <typename StopBefore, typename Handle>
bool ForEachTextLineViewUntil(TextReader& reader, uint64_t limit, StopBefore&& stopBefore,
                              Handle&& handle) {
  std::string_view line;
  for (;;) {
    if (!reader.skipLf) {
      const char* base = reader.buffer.data();
      const char* at = base + reader.position;
      const char* end = base + reader.filled;
      // Lines starting at or after stop are past the limit.
      const char* stop = end;
      if (limit < reader.fillOffset + reader.filled)
        stop = limit > reader.fillOffset ? base + (limit - reader.fillOffset) : base;
      uint64_t count = 0;
      bool stopped = false;
      CarriageReturns crs = FindCarriageReturnsIn(at, end);
      while (at < stop) {
        const char* cr = NextCarriageReturn(crs, at);
        if (cr == nullptr || cr + 1 >= end) break;
        if (stopBefore()) {
          stopped = true;
          break;
        }
        size_t length = static_cast<size_t>(cr - at);
        handle(std::string_view(at, length < kMaxText ? length : kMaxText));
        at = cr + (cr[1] == '\n' ? 2 : 1);
        ++count;
      }
      reader.position = static_cast<size_t>(at - base);
      reader.lines += count;
      if (stopped) return false;
      if (TextReaderOffset(reader) >= limit) return true;
    }
    // Asked before anything more is read: a stop reads no further.
    if (TextReaderOffset(reader) < limit && stopBefore()) return false;
    if (TextReaderAtEnd(reader) || TextReaderOffset(reader) >= limit) return true;
    if (!ReadTextLineViewRest(reader, line)) return true;
    handle(line);
  }
}
// As ForEachTextLineViewUntil, without a stop.
template <typename Handle>
void ForEachTextLineViewBefore(TextReader& reader, uint64_t limit, Handle&& handle) {
  ForEachTextLineViewUntil(
      reader, limit, [] { return false; }, handle);
}
// Hands every line left to handle(std::string_view), to the end of the
// file. For the big logs.
template <typename Handle>
void ForEachTextLineView(TextReader& reader, Handle&& handle) {
  ForEachTextLineViewBefore(reader, UINT64_MAX, handle);
}
void CloseTextReader(TextReader& reader);

// Raw lines, read from a raw reader: a line ends after its CR and the LF
// right after it, if any, and is handed with them; a last line without a CR
// is handed as it stands. So the lines put together again are the file,
// byte for byte. Lines start where text lines start (after a CR, or after
// the LF that follows one), so a parallel scan cuts a file at the same
// places for both. ReadRawLineRest gathers a line that runs over a buffer
// fill (into the reader's carry); false at the end of the file.
bool ReadRawLineRest(TextReader& reader, std::string_view& line);
// Hands every raw line left that starts before the file offset limit to
// handle(std::string_view), as ForEachTextLineViewBefore does for text lines.
template <typename Handle>
void ForEachRawLineBefore(TextReader& reader, uint64_t limit, Handle&& handle) {
  std::string_view line;
  for (;;) {
    const char* base = reader.buffer.data();
    const char* at = base + reader.position;
    const char* end = base + reader.filled;
    const char* stop = end;
    if (limit < reader.fillOffset + reader.filled)
      stop = limit > reader.fillOffset ? base + (limit - reader.fillOffset) : base;
    uint64_t count = 0;
    CarriageReturns crs = FindCarriageReturnsIn(at, end);
    while (at < stop) {
      const char* cr = NextCarriageReturn(crs, at);
      if (cr == nullptr || cr + 1 >= end) break;  // the line, or its LF, runs over the fill
      const char* next = cr + (cr[1] == '\n' ? 2 : 1);
      handle(std::string_view(at, static_cast<size_t>(next - at)));
      at = next;
      ++count;
    }
    reader.position = static_cast<size_t>(at - base);
    reader.lines += count;
    if (TextReaderOffset(reader) >= limit) return;
    if (!ReadRawLineRest(reader, line)) return;
    handle(line);
  }
}

// Writing. Errors (including a short write) stop the program with the I/O
// report at the write that fails or at the latest at CloseTextWriter; an
// append that fails so is taken back first, so the file keeps exactly the
// lines it had and no cut line.
struct TextWriter {
  int fd = -1;
  std::string path;  // the file written, as reports name it
  std::vector<char> buffer;
  size_t filled = 0;
  off_t appendStart = -1;  // the file's size when appending began
  // A replacement: the file it takes the place of when complete, as
  // reports name it and as opened; "" for the other modes.
  std::string target;
  std::string hostTarget;
  std::string hostPath;       // path as opened
  bool renameFailed = false;  // TryCloseTextWriter failed at the rename
  // Set by the caller: what is written goes on to the disk as it comes, so
  // that a file synced before it takes a name (SyncTextWriter) waits less.
  bool writeBehind = false;
  uint64_t unsent = 0;  // bytes written since the last write-out began
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();
};

enum class WriteMode { Create, Append, AppendExisting, Replace, AppendReplace };

// Create: a new empty file (an existing one truncated). Append: the file is
// created when missing; otherwise it is first cut at the first byte 26 within
// its last 128 bytes, and a last line without line end gets one, so new lines
// never glue onto it. AppendExisting: as Append, but a missing file is an
// error (ENOENT) instead of being created. Replace: a file that others may
// read while it is written; the lines go to ReplacementName(path) (see
// OpenTextReplacement). AppendReplace: an append that takes effect whole or
// not at all: the file's bytes are copied to ReplacementName(path) and
// prepared there as for Append, the new lines follow, and the copy replaces
// the file as a replacement does (a missing file is only created then); a
// device or a pipe is appended to in place. Every file a writer creates is
// created through platform::OpenCreatingHostFile. False with errno set when
// it cannot be opened.
bool OpenTextWriter(TextWriter& writer, std::string_view path, WriteMode mode,
                    size_t bufferSize = kTextBufferSize);
void OpenTextWriterOrStop(TextWriter& writer, std::string_view path, WriteMode mode,
                          size_t bufferSize = kTextBufferSize);
// A writer on the process's standard output (a copy of its descriptor, so
// closing the writer leaves standard output open), named "standard output"
// in error reports. False with errno set when standard output is closed.
bool OpenStandardOutputWriter(TextWriter& writer, size_t bufferSize = kTextBufferSize);

// A file replaced whole: the new lines go to the temporary file beside the
// target (created or truncated), and CloseTextWriter gives it the target's
// owner and mode and renames it over the target. Until then the target keeps
// its old content, so a reader sees the old file or the new one, never a
// part of it. A failed write, close or rename removes the temporary before
// its stop; a run that stops for another reason removes it with
// DiscardTextWriter (as a stop cleanup, see SetStopCleanup). A target that
// is a symbolic link has the file it names replaced. Reports name the
// temporary, and the rename both files.
bool OpenTextReplacement(TextWriter& writer, std::string_view target, std::string_view temporary,
                         size_t bufferSize = kTextBufferSize);
void OpenTextReplacementOrStop(TextWriter& writer, std::string_view target,
                               std::string_view temporary, size_t bufferSize = kTextBufferSize);
// The temporary name of a replacement: the target with ".$$$" added.
std::string ReplacementName(std::string_view target);
// The file that replacing target replaces (HostPath applied): the one a
// symbolic link names, so the link stays; target itself otherwise.
std::string ReplacedFile(std::string_view target);
// A replacement in two steps, for a caller that checks the moment between
// them: Finish writes out and closes the temporary (false with errno set,
// the temporary removed); Commit then renames it into place (false with
// errno set and renameFailed, the temporary removed), or DiscardTextWriter
// drops it.
bool FinishTextReplacement(TextWriter& writer);
bool CommitTextReplacement(TextWriter& writer);
// Ends a writer without finishing it: a replacement's temporary is removed
// and its target keeps the old content; any other file is closed as it is.
void DiscardTextWriter(TextWriter& writer);
// DiscardTextWriter as a stop cleanup: context is the TextWriter.
void DiscardTextWriterAtStop(void* writer);

void WriteText(TextWriter& writer, std::string_view text);
void WriteTextLine(TextWriter& writer, std::string_view text);  // text, CR LF
// Writes out the buffer; false with errno set on failure (no stop).
bool FlushTextWriter(TextWriter& writer);
// Writes out the buffer and waits until the file's bytes are on the disk,
// so a file that takes another's name survives a power loss with it; false
// with errno set on failure (no stop).
bool SyncTextWriter(TextWriter& writer);
// A write-behind writer starts the disk's write-out at every this many
// bytes (as does a large copy that writes behind), so that its sync before
// it takes a file's place finds little left to write.
constexpr uint64_t kWriteBehindBytes = 8u << 20;
// For a write-behind writer, size bytes written past its buffer (straight
// to writer.fd): their write-out begins as that of the buffer's does.
void WroteBehind(TextWriter& writer, size_t size);
// Flushes, checks and closes (a replacement then takes the target's place);
// an error is an I/O stop.
void CloseTextWriter(TextWriter& writer);
// Flushes and closes (and renames a replacement into place); false with
// errno set on any failure (no stop; a replacement's temporary is removed),
// for callers that clean up before they stop.
bool TryCloseTextWriter(TextWriter& writer);

// Writes every byte to a file descriptor, going on after partial writes;
// false with errno set when a write fails or makes no progress (ENOSPC).
bool WriteAll(int fd, const char* data, size_t size);
// Reads size bytes from offset of a file descriptor (pread, its position is
// not used), going on after partial reads and signals until size bytes or
// the end of the file: the bytes read, fewer than size only at the end, or
// -1 with errno set when a read fails.
ssize_t ReadFullyAt(int fd, char* data, size_t size, off_t offset);

// Lines appended to a text file through one open and a big buffer, for a
// program that appends many. The file is opened as WriteMode::Append opens
// it; the buffer holds whole lines only. A failed write (a full disk, a size
// limit) is taken back to the end of the last line written whole before
// the I/O report stops the program, so the file keeps its earlier lines and
// the appended lines before the one that failed, never a part of a line:
// the same file as one AppendTextLine per line leaves. The lines hold no
// CR: a text file's reader ends a line there.
struct TextAppender {
  TextWriter writer;
  uint64_t size = 0;  // the file's bytes before the buffer's lines
};

void OpenTextAppenderOrStop(TextAppender& appender, std::string_view path,
                            size_t bufferSize = kTextBufferSize);
inline bool TextAppenderOpen(const TextAppender& appender) {
  return appender.writer.fd >= 0;
}
// Appends one line (its CR LF added).
void AppendLineTo(TextAppender& appender, std::string_view line);
// Appends lines given end to end, each with its CR LF.
void AppendTextLines(TextAppender& appender, std::string_view lines);
// Writes out the buffer; a failed write is taken back and stops.
void FlushTextAppender(TextAppender& appender);
// Flushes and closes; nothing when it was never opened.
void CloseTextAppender(TextAppender& appender);

// Appends one line to a text file (opened, written, closed).
void AppendTextLine(std::string_view path, std::string_view line);

}  // namespace quorin
