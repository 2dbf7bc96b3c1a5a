// The parallel line scan: a text file read once by several threads, each
// taking chunks of it, and the chunks' results merged on the calling thread
// in file order, so that a program gets what one pass from the top gives.
//
// How a program uses it (ScanTextLines below):
//   - Chunk: a plain struct of what a run of lines works out on its own
//     (counts, the first and last of something, and what it cannot decide
//     without the lines before it, kept for the merge). Each chunk starts
//     from a value-initialised Chunk{}.
//   - line(Chunk&, std::string_view): the work for one line, on a worker
//     thread; it touches its chunk only. Lines come as the text reader gives
//     them (CR ends a line, one LF after it is skipped, byte 26 ends the
//     file, the first 255 characters kept).
//   - merge(Chunk&): on the calling thread, once per chunk, strictly in file
//     order; here the state that crosses chunk ends is carried on and
//     everything with an order of its own (a list file) is written. A merge
//     that returns false ends the scan there: nothing after that chunk is
//     merged or read on (a key pressed, a table full). A merge may take the
//     chunk's place in the file too, merge(Chunk&, const ScanSpan&), to read
//     its lines again; its line() then never cuts a chunk short.
//   - A line() that returns bool may cut its chunk short: true asks for the
//     chunk's lines so far to be merged before its next line, as a chunk of
//     their own, and the chunk goes on from a fresh Chunk{}. For results
//     that grow with the lines and wait for the merge (unknown lines for a
//     list file, warning blocks): past a limit of its own, a chunk says so,
//     and what waits stays bounded whatever the lines hold. A worker then
//     waits for its turn (every chunk before its own merged) and hands the
//     part over to the calling thread, which merges it while the worker goes
//     on; a merge that ends the scan ends the chunk too. The results are
//     those of chunks cut at other line starts, which every merge gives
//     alike.
//   - progress(uint64_t done): on the calling thread; done only grows (file
//     bytes of the chunks merged; on one thread, every progressEvery lines,
//     the lines' kept lengths plus 2 each, as the programs always counted).
//   - stopBefore(Chunk&), optional: when the scan runs on one thread, asked
//     before each line with the chunk so far (and perhaps once more at the
//     end of the file); true ends the scan there: the chunk's lines so far are
//     merged and that line is never read (a key pressed, a table full). So
//     a run on one thread ends at the very line a pass from the top would;
//     on several threads only a merge ends the scan.
//
// The file is opened once, by the caller's reader: the workers read its
// descriptor with pread. Chunks start at line starts; the chunks are planned
// from the size at the start, and what the file has grown by meanwhile is
// read on the calling thread after them, as the one-thread reader reads to
// the end. Memory: a reader buffer per worker and at most two chunks per
// worker waiting for their merge. Workers block every asynchronous signal,
// so signals (a lease break) reach the calling thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "textfile.h"

namespace quorin {

// A chunk state of its own cache lines: the workers write their chunks on
// every line, and chunks side by side in one line would bounce it between
// the cores (two lines, as the prefetcher fetches them in pairs).
// Where a chunk's lines lie in the file: its first line starts at start (at
// an LF there that belongs to the line before when skipLf), and its last
// line ends before end; end is UINT64_MAX for a chunk that a stop before a
// line ended (the lines it holds are its own count of them).
struct ScanSpan {
  uint64_t start = 0;
  uint64_t end = UINT64_MAX;
  bool skipLf = false;
};

template <typename Chunk>
struct alignas(128) ScanSlot {
  Chunk chunk;
  ScanSpan span;
};

// The two knobs, from QUORIN_THREADS and QUORIN_CHUNK_BYTES: a whole number
// from 1 up sets a knob; unset, empty, 0 or unreadable leaves it at its
// default (0 here).
struct ScanSettings {
  unsigned threads = 0;
  uint64_t chunkBytes = 0;
};
ScanSettings ScanSettingsFromEnvironment();
// One knob's value: the number, or 0 for anything but a whole number of 1 up
// to the maximum (leading and trailing blanks allowed).
uint64_t ReadScanSetting(std::string_view text, uint64_t maximum);

// Default threads: the cores the process may use, up to where more stop
// paying; without knobs, a file under kSmallScanBytes is read on one
// thread. Set explicitly, a knob bypasses these (threads are still never
// more than the chunks, nor more than kMaxScanThreads).
constexpr unsigned kDefaultScanThreadCap = 15;
constexpr unsigned kMaxScanThreads = 256;
constexpr uint64_t kSmallScanBytes = 8u << 20;
constexpr uint64_t kMinDefaultChunkBytes = 1u << 20;
constexpr uint64_t kMaxDefaultChunkBytes = 16u << 20;

struct ScanPlan {
  unsigned threads = 1;  // 1: the one-thread reader, as always
  uint64_t chunkBytes = 0;
  uint64_t size = 0;    // bytes at the start
  uint64_t chunks = 1;  // planned
};
// The plan for a file of size bytes with cores usable cores.
ScanPlan PlanScan(const ScanSettings& settings, uint64_t size, unsigned cores);
// Keeps a default chunk at most maxChunkBytes, for a program whose chunk
// results grow with the chunk's bytes (kept text, warnings), so that the
// chunks waiting for their merge hold a bounded amount. A chunk size set
// explicitly stays.
void CapChunkBytes(ScanPlan& plan, const ScanSettings& settings, uint64_t maxChunkBytes);
// The cores this process may run on (its affinity), at least 1.
unsigned UsableCores();

// What a scan did: chunks planned and threads that ran them (1 and 1 for
// the one-thread reader), and whether lines after the planned size were read.
struct ScanCounters {
  uint64_t chunks = 1;
  unsigned threads = 1;
  bool grown = false;
};

// Progress on the calling thread: every `every` lines, done grown by each
// line's kept length plus 2.
struct ScanLineProgress {
  uint64_t done = 0;
  unsigned every = 0;
  unsigned until = 0;
};

// A worker's chunk in the merge order, for a chunk cut short.
struct ScanTurn;
// On a worker: waits until every chunk before the turn's one is merged, and
// the part it handed over before; false when the scan has ended. The worker
// then moves the part into the spare slot (ScanCalls::slots) and hands it
// over: the calling thread merges it there.
bool AwaitPartTurn(ScanTurn& turn);
void HandOverPart(ScanTurn& turn);

// The machinery behind ScanTextLines, without types: slots are the chunk
// states, reused in turn.
struct ScanCalls {
  void* context = nullptr;
  size_t slots = 0;  // and the spare, numbered slots, for the parts of chunks cut short
  // Resets the slot and hands it every line the reader gives before limit;
  // with progress (on the calling thread only) reports it on the way. A
  // chunk cut short is merged in its turn (turn null: on the calling thread,
  // at once); with stops (the calling thread of a one-thread scan) the
  // program is asked before each line whether the scan ends there, and the
  // lines so far merged if so. False when such a merge ended the scan.
  bool (*scan)(void* context, size_t slot, TextReader& reader, uint64_t limit,
               ScanLineProgress* progress, ScanTurn* turn, bool stops) = nullptr;
  bool (*merge)(void* context, size_t slot) = nullptr;  // false: the scan ends
  void (*progress)(void* context, uint64_t done) = nullptr;
};
ScanCounters RunScan(TextReader& reader, const ScanPlan& plan, const ScanCalls& calls,
                     unsigned progressEvery);
// Chunk states a plan needs at most at once.
size_t ScanSlots(const ScanPlan& plan);

// No stop before any line: the scan ends at the end of the file or at a
// merge that says so.
struct NoScanStop {
  template <typename Chunk>
  bool operator()(const Chunk&) const {
    return false;
  }
};

// Reads the rest of the reader's file (freshly opened, nothing read yet)
// line by line through line and merge, in parallel as plan says. A read
// error stops the program with the I/O report after the lines before it
// were merged, as on one thread.
template <typename Chunk, typename Line, typename Merge, typename Progress,
          typename StopBefore = NoScanStop>
ScanCounters ScanTextLines(TextReader& reader, const ScanPlan& plan, unsigned progressEvery,
                           Line&& line, Merge&& merge, Progress&& progress,
                           StopBefore&& stopBefore = StopBefore{}) {
  constexpr bool kCuts =
      std::is_same_v<decltype(line(std::declval<Chunk&>(), std::string_view())), bool>;
  constexpr bool kSpans = std::is_invocable_v<Merge&, Chunk&, const ScanSpan&>;
  static_assert(!(kCuts && kSpans), "a merge that takes its chunk's span gets whole chunks");
  struct Context {
    std::vector<ScanSlot<Chunk>> chunks;
    Line& line;
    Merge& merge;
    Progress& progress;
    StopBefore& stopBefore;
    bool Merged(ScanSlot<Chunk>& slot) {
      auto call = [&] {
        if constexpr (kSpans) {
          return merge(slot.chunk, static_cast<const ScanSpan&>(slot.span));
        } else {
          return merge(slot.chunk);
        }
      };
      if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return true;
      } else {
        return call();
      }
    }
  };
  constexpr bool kStops = !std::is_same_v<std::decay_t<StopBefore>, NoScanStop>;
  const size_t slots = ScanSlots(plan);
  Context context{std::vector<ScanSlot<Chunk>>(slots + (kCuts ? 1 : 0)), line, merge, progress,
                  stopBefore};
  ScanCalls calls;
  calls.context = &context;
  calls.slots = slots;
  calls.scan = [](void* c, size_t slot, TextReader& from, uint64_t limit,
                  ScanLineProgress* lineProgress, ScanTurn* turn, bool stops) -> bool {
    Context& self = *static_cast<Context*>(c);
    ScanSlot<Chunk>& own = self.chunks[slot];
    Chunk& chunk = own.chunk;
    chunk = Chunk{};
    own.span = ScanSpan{TextReaderOffset(from), UINT64_MAX, from.skipLf};
    bool going = true;
    auto handle = [&](std::string_view text) {
      if constexpr (kCuts) {
        if (!going || !self.line(chunk, text)) return;
        if (turn == nullptr) {
          going = self.Merged(own);
        } else if ((going = AwaitPartTurn(*turn))) {
          self.chunks.back().chunk = std::move(chunk);
          HandOverPart(*turn);
        }
        chunk = Chunk{};
      } else {
        self.line(chunk, text);
      }
    };
    // The lines before limit through onLine, asking before each one
    // whether the scan ends there when it may.
    auto each = [&](auto&& onLine) {
      if constexpr (kStops) {
        if (stops) {
          auto stopHere = [&] {
            if (!going) return true;  // a merge ended the scan: nothing more to read
            if (!self.stopBefore(chunk)) return false;
            self.Merged(own);
            going = false;
            return true;
          };
          ForEachTextLineViewUntil(from, limit, stopHere, onLine);
          if (going) own.span.end = TextReaderOffset(from);
          return;
        }
      }
      ForEachTextLineViewBefore(from, limit, onLine);
      own.span.end = TextReaderOffset(from);
    };
    if (lineProgress == nullptr) {
      each(handle);
      return going;
    }
    ScanLineProgress& p = *lineProgress;
    each([&](std::string_view text) {
      p.done += text.size() + 2;
      if (--p.until == 0) {
        p.until = p.every;
        self.progress(p.done);
      }
      handle(text);
    });
    return going;
  };
  calls.merge = [](void* c, size_t slot) -> bool {
    Context& self = *static_cast<Context*>(c);
    return self.Merged(self.chunks[slot]);
  };
  calls.progress = [](void* c, uint64_t done) { static_cast<Context*>(c)->progress(done); };
  return RunScan(reader, plan, calls, progressEvery);
}

// As ScanTextLines, with raw lines (ForEachRawLineBefore): the reader is
// made a raw reader, and line(Chunk&, std::string_view) gets each line whole
// with its own end; progress counts the lines' bytes.
template <typename Chunk, typename Line, typename Merge, typename Progress>
ScanCounters ScanRawLines(TextReader& reader, const ScanPlan& plan, unsigned progressEvery,
                          Line&& line, Merge&& merge, Progress&& progress) {
  struct Context {
    std::vector<ScanSlot<Chunk>> chunks;
    Line& line;
    Merge& merge;
    Progress& progress;
  } context{std::vector<ScanSlot<Chunk>>(ScanSlots(plan)), line, merge, progress};
  reader.raw = true;
  ScanCalls calls;
  calls.context = &context;
  calls.slots = context.chunks.size();
  calls.scan = [](void* c, size_t slot, TextReader& from, uint64_t limit,
                  ScanLineProgress* lineProgress, ScanTurn*, bool) -> bool {
    Context& self = *static_cast<Context*>(c);
    Chunk& chunk = self.chunks[slot].chunk;
    chunk = Chunk{};
    if (lineProgress == nullptr) {
      ForEachRawLineBefore(from, limit, [&](std::string_view text) { self.line(chunk, text); });
      return true;
    }
    ScanLineProgress& p = *lineProgress;
    ForEachRawLineBefore(from, limit, [&](std::string_view text) {
      p.done += text.size();
      if (--p.until == 0) {
        p.until = p.every;
        self.progress(p.done);
      }
      self.line(chunk, text);
    });
    return true;
  };
  calls.merge = [](void* c, size_t slot) -> bool {
    Context& self = *static_cast<Context*>(c);
    Chunk& chunk = self.chunks[slot].chunk;
    if constexpr (std::is_void_v<decltype(self.merge(chunk))>) {
      self.merge(chunk);
      return true;
    } else {
      return self.merge(chunk);
    }
  };
  calls.progress = [](void* c, uint64_t done) { static_cast<Context*>(c)->progress(done); };
  return RunScan(reader, plan, calls, progressEvery);
}

}  // namespace quorin
