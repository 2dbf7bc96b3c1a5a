#include "huffman_code.h"

#include <algorithm>

namespace lzh {

namespace {

// Lengths from frequencies; the count of symbols used is returned. With
// fewer than two symbols used every length stays 0 (such a table is sent as
// its single symbol, which then costs no bits).
int MakeLengths(const uint32_t* freq, int n, uint8_t* length) {
  std::fill(length, length + n, 0);
  int leaf[kMaxSymbols];  // the symbols used, rarest first
  int used = 0;
  for (int s = 0; s < n; ++s)
    if (freq[s] != 0) leaf[used++] = s;
  if (used < 2) return used;
  std::stable_sort(leaf, leaf + used, [&](int a, int b) { return freq[a] < freq[b]; });

  // Nodes 0..used-1 are the sorted leaves, the joined nodes follow in the
  // order made, which is also the order of their weights: two queues suffice.
  uint64_t weight[2 * kMaxSymbols];
  int parent[2 * kMaxSymbols];
  for (int i = 0; i < used; ++i) weight[i] = freq[leaf[i]];
  int nextLeaf = 0, nextJoined = used, made = used;
  auto take = [&]() {
    if (nextLeaf < used && (nextJoined == made || weight[nextLeaf] <= weight[nextJoined]))
      return nextLeaf++;
    return nextJoined++;
  };
  while (made < 2 * used - 1) {
    int a = take(), b = take();
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
    ++made;
  }
  int depth[2 * kMaxSymbols];
  int root = made - 1;
  depth[root] = 0;
  int perLength[kMaxCodeLength + 1] = {};
  for (int node = root - 1; node >= 0; --node) {
    depth[node] = depth[parent[node]] + 1;
    if (node < used) ++perLength[std::min(depth[node], kMaxCodeLength)];
  }

  // Leaves pushed up to 16 bits overfill the code space: move leaves down
  // until the lengths describe a complete code again.
  uint32_t space = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) space += perLength[len] << (kMaxCodeLength - len);
  for (; space > 1u << kMaxCodeLength; --space) {
    --perLength[kMaxCodeLength];
    for (int len = kMaxCodeLength - 1; len > 0; --len) {
      if (perLength[len] != 0) {
        --perLength[len];
        perLength[len + 1] += 2;
        break;
      }
    }
  }
  // The rarest symbols take the longest codes.
  int next = 0;
  for (int len = kMaxCodeLength; len > 0; --len)
    for (int k = 0; k < perLength[len]; ++k) length[leaf[next++]] = static_cast<uint8_t>(len);
  return used;
}

// Canonical codes: shorter codes first, equal lengths in symbol order.
void MakeCodes(int n, Code& code) {
  int perLength[kMaxCodeLength + 1] = {};
  for (int s = 0; s < n; ++s) ++perLength[code.length[s]];
  uint32_t start[kMaxCodeLength + 2] = {};
  for (int len = 1; len <= kMaxCodeLength; ++len)
    start[len + 1] = (start[len] + perLength[len]) << 1;
  for (int s = 0; s < n; ++s)
    if (code.length[s] != 0) code.bits[s] = static_cast<uint16_t>(start[code.length[s]]++);
}

}  // namespace

int BuildCode(const uint32_t* freq, int n, Code& code) {
  if (MakeLengths(freq, n, code.length) < 2) {
    for (int s = 0; s < n; ++s)
      if (freq[s] != 0) return s;
    return 0;
  }
  MakeCodes(n, code);
  return -1;
}

}  // namespace lzh
