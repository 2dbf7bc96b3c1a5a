// The parallel line scan: chunks of the file at line starts, read by worker
// threads with pread on the caller's descriptor, merged in file order on the
// calling thread while the workers go on; then the rest of the file, what it
// grew by, on the calling thread.
#include "parallel_scan.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "frame.h"
#include "stop.h"
#include "system.h"
#include "worker_thread.h"

namespace quorin {

namespace {

// A worker's read buffer stays in its core's own cache while its lines are
// worked through: with every core reading, a larger one (256 KB) made each
// line cost more CPU, as the reads then came from the shared cache or memory.
constexpr size_t kWorkerBufferBytes = 64u << 10;
constexpr size_t kMinWorkerBufferBytes = 512;
constexpr size_t kSearchWindow = 512;
constexpr unsigned kSlotsPerThread = 2;

// The start of the first line at or after offset from, found before limit:
// a line starts after each CR, or after the LF that follows one. limit when
// no line starts in [from, limit); errno in error when a read fails.
uint64_t FirstLineStart(int fd, uint64_t from, uint64_t limit, int& error) {
  // A CR up to two bytes before from may end the line before it.
  uint64_t at = from >= 2 ? from - 2 : 0;
  char window[kSearchWindow];
  while (limit > at && limit - at >= 2) {
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(kSearchWindow, limit - at));
    ssize_t got = ReadFullyAt(fd, window, wanted, static_cast<off_t>(at));
    if (got < 0) {
      error = errno;
      return limit;
    }
    if (got < 2) return limit;  // the file shrank
    for (ssize_t i = 0; i + 1 < got; ++i) {
      if (window[i] != '\r') continue;
      uint64_t start = at + static_cast<uint64_t>(i) + (window[i + 1] == '\n' ? 2 : 1);
      if (start >= from) return std::min(start, limit);
    }
    at += static_cast<uint64_t>(got - 1);  // the last byte again, with the one after it
  }
  return limit;
}

// Where the planned chunks end: after the last CR within the first size
// bytes (and the LF after it); the last line without its end yet is left to
// the calling thread, which reads on to the end of the file as it stands
// then. skipLf when the CR is the last byte, so its LF is still to come.
uint64_t PlannedEnd(int fd, uint64_t size, bool& skipLf, int& error) {
  char window[kSearchWindow];
  uint64_t end = size;
  char after = 0;  // the byte at end, seen in the window before
  while (end > 0) {
    uint64_t from = end > kSearchWindow ? end - kSearchWindow : 0;
    size_t wanted = static_cast<size_t>(end - from);
    ssize_t got = ReadFullyAt(fd, window, wanted, static_cast<off_t>(from));
    if (got < 0) error = errno;
    if (got != static_cast<ssize_t>(wanted)) return 0;  // all on one thread
    for (size_t i = wanted; i-- > 0;) {
      if (window[i] != '\r') continue;
      uint64_t cr = from + i;
      if (cr + 1 == size) {
        skipLf = true;
        return size;
      }
      char next = i + 1 < wanted ? window[i + 1] : after;
      return cr + (next == '\n' ? 2 : 1);
    }
    after = window[0];
    end = from;
  }
  return 0;
}

// The reader has given its last line: end of file, byte 26 or a read error.
bool ReaderAtEnd(const TextReader& reader) {
  return reader.ended && reader.position >= reader.filled;
}

// How a chunk ended, for the merge.
struct ChunkEnd {
  bool done = false;     // the worker has finished it
  bool stopped = false;  // a merge of a part of it ended the scan
  bool empty = false;    // no line starts in it
  bool ended = false;    // the file ended in it
  bool skipLf = false;
  uint64_t end = 0;  // offset after its last line
  int error = 0;
};

// Everything the threads share, under the mutex.
struct ScanShared {
  const ScanPlan* plan;
  const ScanCalls* calls;
  int fd;
  std::string_view path;
  bool raw;  // raw lines (the caller's reader is a raw reader)
  size_t bufferBytes;
  std::mutex mutex;
  std::condition_variable chunkDone, slotFree;
  uint64_t next = 0;    // the next chunk to take
  uint64_t merged = 0;  // chunks merged so far
  // Workers waiting for a free slot, and those of them woken that have not
  // come out of their wait yet. A wake-up costs its waker dearly on a
  // virtual machine, and the calling thread has the merges to write: it
  // wakes a waiting worker only once half the slots are free, and each
  // worker that takes a chunk wakes up to two more while slots are left.
  unsigned waiting = 0;
  unsigned woken = 0;
  // The chunk the calling thread waits for: only its end wakes it, and each
  // merge wakes one worker, so a busy machine is not flooded with wake-ups.
  uint64_t awaited = UINT64_MAX;
  bool stop = false;
  std::vector<ChunkEnd> ends;  // by slot
  // A chunk cut short: its worker waits for the chunk's turn (awaited) and
  // for the spare slot, hands its part over there and goes on; the calling
  // thread merges it meanwhile. By slot, so that only the worker whose turn
  // came is woken.
  std::vector<std::condition_variable> turnCame;
  bool partPosted = false;
  bool partGoing = true;  // false once a part's merge has ended the scan
};

}  // namespace

struct ScanTurn {
  ScanShared* shared;
  uint64_t chunk;
  size_t slot;
};

bool AwaitPartTurn(ScanTurn& turn) {
  ScanShared& shared = *turn.shared;
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.turnCame[turn.slot].wait(lock, [&] {
    return shared.stop || !shared.partGoing || (shared.awaited == turn.chunk && !shared.partPosted);
  });
  return !shared.stop && shared.partGoing;
}

void HandOverPart(ScanTurn& turn) {
  ScanShared& shared = *turn.shared;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.partPosted = true;
  }
  shared.chunkDone.notify_one();
}

namespace {

// turn: the worker's place in the merge order; null on the calling thread.
ChunkEnd ScanChunk(ScanShared& shared, TextReader& reader, uint64_t chunk, size_t slot,
                   ScanTurn* turn) {
  const ScanPlan& plan = *shared.plan;
  uint64_t from = chunk * plan.chunkBytes;
  uint64_t limit = std::min(from + plan.chunkBytes, plan.size);
  ChunkEnd result;
  uint64_t start = chunk == 0 ? 0 : FirstLineStart(shared.fd, from, limit, result.error);
  OpenSharedTextReader(reader, shared.fd, shared.path, start, plan.size, shared.bufferBytes);
  reader.raw = shared.raw;
  reader.fillEnd = limit;
  // An empty chunk still resets its slot, so its merge adds nothing.
  result.stopped = !shared.calls->scan(shared.calls->context, slot, reader,
                                       start < limit ? limit : start, nullptr, turn, false);
  result.empty = start >= limit;
  result.end = TextReaderOffset(reader);
  result.skipLf = reader.skipLf;
  if (result.error == 0) result.error = reader.readError;
  result.ended = !result.empty && ReaderAtEnd(reader) && !reader.atReadEnd;
  result.done = true;
  return result;
}

void Worker(ScanShared& shared) {
  TextReader reader;
  const uint64_t slots = shared.ends.size();
  for (;;) {
    uint64_t chunk;
    unsigned wakes = 0;
    {
      std::unique_lock<std::mutex> lock(shared.mutex);
      ++shared.waiting;
      while (!shared.stop && shared.next < shared.plan->chunks &&
             shared.next >= shared.merged + slots) {
        shared.slotFree.wait(lock);
        if (shared.woken > 0) --shared.woken;
      }
      --shared.waiting;
      if (shared.stop || shared.next >= shared.plan->chunks) return;
      chunk = shared.next++;
      uint64_t free = shared.next < shared.plan->chunks ? shared.merged + slots - shared.next : 0;
      uint64_t sleepers = shared.waiting - std::min(shared.waiting, shared.woken);
      wakes = static_cast<unsigned>(
          std::min<uint64_t>({2, free - std::min<uint64_t>(free, shared.woken), sleepers}));
      shared.woken += wakes;
    }
    for (unsigned i = 0; i < wakes; ++i) shared.slotFree.notify_one();
    size_t slot = static_cast<size_t>(chunk % slots);
    ScanTurn turn{&shared, chunk, slot};
    ChunkEnd end = ScanChunk(shared, reader, chunk, slot, &turn);
    bool awaited;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.ends[slot] = end;
      awaited = shared.awaited == chunk;
    }
    if (awaited) shared.chunkDone.notify_one();
  }
}

// The rest of the file on the calling thread, in pieces of the chunk size
// so that a piece's results stay bounded, each merged at once, until the
// end or a merge that ends the scan. With stops (the whole scan on this
// thread) the program may end it before any line.
uint64_t ScanRest(TextReader& reader, const ScanPlan& plan, const ScanCalls& calls,
                  ScanLineProgress& progress, bool stops) {
  uint64_t pieces = 0;
  while (!ReaderAtEnd(reader)) {
    platform::CheckStop();
    uint64_t limit = TextReaderOffset(reader) + std::max<uint64_t>(plan.chunkBytes, 1);
    bool going = calls.scan(calls.context, 0, reader, limit,
                            progress.every > 0 ? &progress : nullptr, nullptr, stops);
    ++pieces;
    if (!going || !calls.merge(calls.context, 0)) break;
  }
  return pieces;
}

#ifdef QUORIN_SCAN_COUNTS
// Test builds: the counters of every scan appended to the file that
// QUORIN_SCAN_COUNTS names, one line each.
void ReportCounters(const ScanCounters& counters) {
  std::string path = platform::GetEnv("QUORIN_SCAN_COUNTS");
  if (path.empty()) return;
  std::string line = "chunks " + std::to_string(counters.chunks) + " threads " +
                     std::to_string(counters.threads) + (counters.grown ? " grown" : "") + "\n";
  int fd = platform::OpenCreatingHostFile(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  if (!WriteAll(fd, line.data(), line.size())) {
    // A test that asked for the counters finds them missing.
  }
  close(fd);
}
#else
void ReportCounters(const ScanCounters&) {}
#endif

}  // namespace

uint64_t ReadScanSetting(std::string_view text, uint64_t maximum) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (maximum - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

ScanSettings ScanSettingsFromEnvironment() {
  ScanSettings settings;
  settings.threads =
      static_cast<unsigned>(ReadScanSetting(platform::GetEnv("QUORIN_THREADS"), kMaxScanThreads));
  settings.chunkBytes = ReadScanSetting(platform::GetEnv("QUORIN_CHUNK_BYTES"), UINT64_MAX / 2);
  return settings;
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

ScanPlan PlanScan(const ScanSettings& settings, uint64_t size, unsigned cores) {
  const bool setThreads = settings.threads > 0, setChunk = settings.chunkBytes > 0;
  unsigned threads = setThreads ? std::min(settings.threads, kMaxScanThreads)
                                : std::clamp(cores, 1u, kDefaultScanThreadCap);
  ScanPlan plan;
  plan.size = size;
  if (setChunk) {
    plan.chunkBytes = settings.chunkBytes;
  } else {
    // Four chunks a thread even out lines of unequal cost.
    uint64_t even = (size + 4ull * threads - 1) / (4ull * threads);
    plan.chunkBytes =
        std::clamp<uint64_t>(even, setThreads ? 1 : kMinDefaultChunkBytes, kMaxDefaultChunkBytes);
  }
  plan.chunks = size == 0 ? 1 : (size - 1) / plan.chunkBytes + 1;
  if (!setThreads && !setChunk && size < kSmallScanBytes) threads = 1;
  plan.threads = static_cast<unsigned>(std::min<uint64_t>(threads, plan.chunks));
  if (plan.threads == 0) plan.threads = 1;
  return plan;
}

void CapChunkBytes(ScanPlan& plan, const ScanSettings& settings, uint64_t maxChunkBytes) {
  if (settings.chunkBytes > 0 || plan.chunkBytes <= maxChunkBytes || maxChunkBytes == 0) return;
  plan.chunkBytes = maxChunkBytes;
  plan.chunks = plan.size == 0 ? 1 : (plan.size - 1) / plan.chunkBytes + 1;
}

size_t ScanSlots(const ScanPlan& plan) {
  return plan.threads <= 1 ? 1 : static_cast<size_t>(plan.threads) * kSlotsPerThread;
}

ScanCounters RunScan(TextReader& reader, const ScanPlan& plan, const ScanCalls& calls,
                     unsigned progressEvery) {
  ScanCounters counters;
  ScanLineProgress progress;
  progress.every = progressEvery;
  progress.until = progressEvery;
  ScanPlan planned = plan;
  bool skipLfAtEnd = false;
  int endError = 0;
  if (plan.threads > 1) {
    planned.size = PlannedEnd(reader.fd, plan.size, skipLfAtEnd, endError);
    if (reader.raw && skipLfAtEnd && endError == 0) {
      // A raw line takes the LF after its CR with it, and the file's last
      // byte is a CR whose LF may come yet: its line is left to the rest,
      // read whole after the chunks. A CR just before it is followed by
      // that CR, so no LF is awaited there.
      bool lfAwaited = false;
      planned.size = PlannedEnd(reader.fd, plan.size - 1, lfAwaited, endError);
      skipLfAtEnd = false;
    }
    if (endError != 0) IoErrorStop("reading", reader.path, endError);
    planned.chunks = planned.size == 0 ? 0 : (planned.size - 1) / plan.chunkBytes + 1;
    planned.threads = static_cast<unsigned>(std::min<uint64_t>(plan.threads, planned.chunks));
  }
  if (planned.threads <= 1) {
    counters.chunks = ScanRest(reader, plan, calls, progress, true);
    if (counters.chunks == 0) counters.chunks = 1;
    counters.grown = reader.nextOffset > plan.size;
    ReportCounters(counters);
    return counters;
  }

  ScanShared shared;
  shared.plan = &planned;
  shared.calls = &calls;
  shared.fd = reader.fd;
  shared.path = reader.path;
  shared.raw = reader.raw;
  shared.bufferBytes = static_cast<size_t>(
      std::clamp<uint64_t>(plan.chunkBytes, kMinWorkerBufferBytes, kWorkerBufferBytes));
  shared.ends.assign(calls.slots, ChunkEnd{});
  shared.turnCame = std::vector<std::condition_variable>(calls.slots);
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < plan.threads; ++i) {
    try {
      workers.push_back(platform::StartWorkerThread([&shared] { Worker(shared); }));
    } catch (const std::system_error&) {
      break;  // as many as the system gives; the calling thread takes over below
    }
  }
  counters.threads = static_cast<unsigned>(workers.size());
  counters.chunks = planned.chunks;

  bool ended = false, stopped = false;
  int error = 0;
  uint64_t done = 0;
  for (uint64_t chunk = 0; chunk < planned.chunks && !ended && !stopped && error == 0; ++chunk) {
    // A stop signal: the workers are let go first, then the run stops.
    if (platform::StopSignal() != 0) {
      stopped = true;
      break;
    }
    size_t slot = static_cast<size_t>(chunk % calls.slots);
    ChunkEnd end;
    if (workers.empty()) {
      // No thread could be started: the chunks one by one, here.
      TextReader own;
      end = ScanChunk(shared, own, chunk, slot, nullptr);
      shared.next = chunk + 1;
    } else {
      std::unique_lock<std::mutex> lock(shared.mutex);
      shared.awaited = chunk;
      shared.turnCame[slot].notify_one();
      // A chunk no worker has taken yet: every worker is waiting for a slot.
      if (shared.next <= chunk) shared.slotFree.notify_all();
      for (;;) {
        shared.chunkDone.wait(lock, [&] { return shared.ends[slot].done || shared.partPosted; });
        if (!shared.partPosted) break;
        // A part of the chunk, handed over in its turn: merged from the
        // spare slot while the worker goes on with the chunk.
        lock.unlock();
        bool going = calls.merge(calls.context, calls.slots);
        lock.lock();
        shared.partPosted = false;
        shared.partGoing = going;
        shared.turnCame[slot].notify_one();
        if (!going) {
          end.stopped = true;
          break;
        }
      }
      shared.awaited = UINT64_MAX;
      if (!end.stopped) {
        end = shared.ends[slot];
        shared.ends[slot].done = false;
      }
    }
    if (end.stopped) {
      stopped = true;  // the rest of the chunk is never merged
      break;
    }
    if (end.error != 0) {
      error = end.error;
      // The lines before the failed read still count, as on one thread.
    }
    stopped = !calls.merge(calls.context, slot);
    bool wake;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.merged = chunk + 1;
      uint64_t taken = std::min(shared.next, planned.chunks);
      wake = shared.waiting > 0 && shared.woken == 0 && taken < planned.chunks &&
             shared.merged + calls.slots - taken >= std::max<size_t>(calls.slots / 2, 1);
      if (wake) shared.woken = 1;
    }
    if (wake) shared.slotFree.notify_one();  // chunks may be taken
    if (!end.empty) {
      if (end.end > done && progressEvery > 0) {
        done = end.end;
        calls.progress(calls.context, done);
      }
    }
    ended = end.ended;
  }
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.stop = true;
  }
  shared.slotFree.notify_all();
  for (std::condition_variable& turn : shared.turnCame) turn.notify_all();
  for (std::thread& worker : workers) worker.join();
  platform::CheckStop();
  if (error != 0) IoErrorStop("reading", reader.path, error);

  if (!ended && !stopped) {
    // What the file has grown by since the start, as the one-thread reader
    // reads it.
    ContinueTextReaderAt(reader, planned.size, skipLfAtEnd);
    progress.done = planned.size;
    ScanRest(reader, plan, calls, progress, false);
    counters.grown = reader.nextOffset > plan.size;
  }
  if (counters.threads == 0) counters.threads = 1;
  ReportCounters(counters);
  return counters;
}

}  // namespace quorin
