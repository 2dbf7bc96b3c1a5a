// The read-ahead copy: a worker reads the source into a ring of pieces with
// pread, the calling thread writes them out in order and frees each piece
// for the next read.
#include "read_ahead_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "taken_blocks.h"
#include "textfile.h"
#include "worker_thread.h"

namespace quorin {

namespace {

constexpr size_t kPieceBytes = 1u << 20;
constexpr size_t kPieces = 4;
constexpr ssize_t kEmpty = -2;

std::array<ssize_t, kPieces> EmptyPieces() {
  std::array<ssize_t, kPieces> pieces;
  pieces.fill(kEmpty);
  return pieces;
}

struct CopyRing {
  std::vector<char> bytes = std::vector<char>(kPieceBytes * kPieces);
  std::mutex mutex;
  std::condition_variable filled, freed;
  std::array<ssize_t, kPieces> got = EmptyPieces();  // bytes read, -1 failed
  int error[kPieces] = {};
  bool stop = false;  // the writes have ended: no more reads
  char* Piece(size_t slot) { return bytes.data() + slot * kPieceBytes; }
};

// On the worker: the source piece by piece from the start until a read
// gives nothing or fails; each piece waits for its slot to be written out.
void ReadAhead(CopyRing& ring, int from) {
  off_t at = 0;
  for (uint64_t piece = 0;; ++piece) {
    const size_t slot = piece % kPieces;
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      ring.freed.wait(lock, [&] { return ring.stop || ring.got[slot] == kEmpty; });
      if (ring.stop) return;
    }
    ssize_t got = ReadFullyAt(from, ring.Piece(slot), kPieceBytes, at);
    const int error = got < 0 ? errno : 0;
    {
      std::lock_guard<std::mutex> lock(ring.mutex);
      ring.got[slot] = got;
      ring.error[slot] = error;
    }
    ring.filled.notify_one();
    if (got <= 0) return;
    at += got;
  }
}

}  // namespace

ReadAheadCopy CopyWithReadAhead(int from, int to, uint64_t sizeHint,
                                const std::function<bool()>& interrupted, bool writeBehind) {
  ReadAheadCopy result;
  CopyRing ring;
  std::thread reader;
  try {
    reader = platform::StartWorkerThread([&ring, from] { ReadAhead(ring, from); });
  } catch (const std::system_error&) {
    return result;
  }
  result.started = true;
  uint64_t taken = 0, unsent = 0;
  if (TakeBlocksAhead(to, 0, sizeHint)) taken = sizeHint;
  for (uint64_t piece = 0;; ++piece) {
    if (interrupted()) break;
    const size_t slot = piece % kPieces;
    ssize_t got;
    int error;
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      ring.filled.wait(lock, [&] { return ring.got[slot] != kEmpty; });
      got = ring.got[slot];
      error = ring.error[slot];
    }
    if (got < 0) {
      result.readError = error;
      break;
    }
    if (got == 0) {
      result.ended = true;
      break;
    }
    if (!WriteAll(to, ring.Piece(slot), static_cast<size_t>(got))) {
      result.writeError = errno;
      break;
    }
    result.offset += got;
    unsent += static_cast<uint64_t>(got);
    if (writeBehind && unsent >= kWriteBehindBytes) {
      // Only begun here; the caller's sync waits for it and reports its
      // errors.
      sync_file_range(to, 0, 0, SYNC_FILE_RANGE_WRITE);
      unsent = 0;
    }
    {
      std::lock_guard<std::mutex> lock(ring.mutex);
      ring.got[slot] = kEmpty;
    }
    ring.freed.notify_one();
  }
  {
    std::lock_guard<std::mutex> lock(ring.mutex);
    ring.stop = true;
  }
  ring.freed.notify_all();
  reader.join();
  // Blocks taken past the copy's end (a source that shrank) are given up.
  if (result.ended && taken > static_cast<uint64_t>(result.offset) &&
      !GiveUpBlocksPast(to, static_cast<uint64_t>(result.offset))) {
    result.writeError = errno;
  }
  return result;
}

}  // namespace quorin
