#include "lh5_encoder.h"

#include "huffman_code.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lzh {

namespace {

constexpr int kDictionaryBits = 13;
constexpr int kMaxDistance = 1 << kDictionaryBits;  // 8 KB back
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;

constexpr int kNc = 256 + kMaxMatch - kMinMatch + 1;  // literals and match lengths: 510
constexpr int kNp = kDictionaryBits + 1;              // position classes: 14
constexpr int kNt = 16 + 3;                           // code-length symbols: 19
constexpr int kCBits = 9;                             // bits of a literal/length table count
constexpr int kPBits = 4;                             // bits of a position table count
constexpr int kTBits = 5;                             // bits of a code-length table count
static_assert(kNc <= kMaxSymbols && kNt - 3 == kMaxCodeLength);

constexpr size_t kBlockTokens = 16384;  // the block size field holds at most 65535

constexpr int kHashBits = 15;
constexpr int kMaxChain = 256;  // candidates tried per position
constexpr int kLazyLimit = 32;  // a match this long is taken without looking one byte on

// ---- bit output, most significant bit first

struct BitWriter {
  std::string out;
  uint32_t pending = 0;  // the low `count` bits are not yet written
  int count = 0;
};

void PutBits(BitWriter& w, int bits, uint32_t value) {
  if (bits == 0) return;
  w.pending = w.pending << bits | (value & ((1u << bits) - 1));
  w.count += bits;
  while (w.count >= 8) {
    w.count -= 8;
    w.out.push_back(static_cast<char>((w.pending >> w.count) & 0xFF));
  }
}

void FlushBits(BitWriter& w) {
  PutBits(w, (8 - w.count) % 8, 0);
}

void PutSymbol(BitWriter& w, const Code& code, int symbol) {
  PutBits(w, code.length[symbol], code.bits[symbol]);
}

// ---- the tables of a block

// The code lengths of the position and code-length tables: 0-6 in three
// bits, longer ones as 7 followed by one 1 bit per extra unit and a 0. After
// the third length of the code-length table, two bits skip up to 3 zeros.
void PutShortTable(BitWriter& w, const Code& code, int n, int countBits, int skipAfter) {
  while (n > 0 && code.length[n - 1] == 0) --n;
  PutBits(w, countBits, n);
  int i = 0;
  while (i < n) {
    int len = code.length[i++];
    if (len <= 6)
      PutBits(w, 3, len);
    else
      PutBits(w, len - 3, (1u << (len - 3)) - 2);
    if (i == skipAfter) {
      while (i < 6 && code.length[i] == 0) ++i;
      PutBits(w, 2, (i - skipAfter) & 3);
    }
  }
}

// One entry of the literal/length table's lengths as sent: a code-length
// symbol (0: one zero, 1: 3-18 zeros, 2: 20 or more zeros, 3-18: a length of
// symbol - 2) with the extra bits that follow it.
struct LengthEntry {
  uint8_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

int LengthEntries(const Code& c, LengthEntry* entries) {
  int n = kNc;
  while (n > 0 && c.length[n - 1] == 0) --n;
  int count = 0;
  int i = 0;
  while (i < n) {
    int len = c.length[i++];
    if (len != 0) {
      entries[count++] = {static_cast<uint8_t>(len + 2), 0, 0};
      continue;
    }
    int zeros = 1;
    while (i < n && c.length[i] == 0) ++i, ++zeros;
    if (zeros <= 2) {
      for (int k = 0; k < zeros; ++k) entries[count++] = {0, 0, 0};
    } else if (zeros <= 18) {
      entries[count++] = {1, 4, static_cast<uint16_t>(zeros - 3)};
    } else if (zeros == 19) {
      entries[count++] = {0, 0, 0};
      entries[count++] = {1, 4, 15};
    } else {
      entries[count++] = {2, kCBits, static_cast<uint16_t>(zeros - 20)};
    }
  }
  return count;
}

void PutLiteralTable(BitWriter& w, const Code& c, int single) {
  if (single >= 0) {  // one symbol only: empty length tables, then the symbol
    PutBits(w, kTBits, 0);
    PutBits(w, kTBits, 0);
    PutBits(w, kCBits, 0);
    PutBits(w, kCBits, single);
    return;
  }
  LengthEntry entries[kNc];
  int count = LengthEntries(c, entries);
  uint32_t freq[kNt] = {};
  for (int k = 0; k < count; ++k) ++freq[entries[k].symbol];
  Code t;
  int tSingle = BuildCode(freq, kNt, t);
  if (tSingle >= 0) {
    PutBits(w, kTBits, 0);
    PutBits(w, kTBits, tSingle);
  } else {
    PutShortTable(w, t, kNt, kTBits, 3);
  }
  int n = kNc;
  while (n > 0 && c.length[n - 1] == 0) --n;
  PutBits(w, kCBits, n);
  for (int k = 0; k < count; ++k) {
    PutSymbol(w, t, entries[k].symbol);
    PutBits(w, entries[k].extraBits, entries[k].extra);
  }
}

// ---- blocks

struct Token {
  uint16_t symbol;  // a literal byte, or 256 + length - 3
  uint16_t offset;  // for a match: distance - 1
};

int PositionClass(uint32_t offset) {
  int bits = 0;
  while (offset != 0) offset >>= 1, ++bits;
  return bits;
}

void PutBlock(BitWriter& w, const std::vector<Token>& tokens) {
  uint32_t cFreq[kNc] = {};
  uint32_t pFreq[kNp] = {};
  for (const Token& t : tokens) {
    ++cFreq[t.symbol];
    if (t.symbol >= 256) ++pFreq[PositionClass(t.offset)];
  }
  Code c, p;
  int cSingle = BuildCode(cFreq, kNc, c);
  int pSingle = BuildCode(pFreq, kNp, p);

  PutBits(w, 16, static_cast<uint32_t>(tokens.size()));
  PutLiteralTable(w, c, cSingle);
  if (pSingle >= 0) {
    PutBits(w, kPBits, 0);
    PutBits(w, kPBits, pSingle);
  } else {
    PutShortTable(w, p, kNp, kPBits, -1);
  }
  for (const Token& t : tokens) {
    PutSymbol(w, c, t.symbol);
    if (t.symbol < 256) continue;
    // The class is the offset's bit count; the bits below its top bit follow.
    int cls = PositionClass(t.offset);
    PutSymbol(w, p, cls);
    if (cls > 1) PutBits(w, cls - 1, t.offset);
  }
}

// ---- match search: hash chains over three-byte prefixes

struct Matcher {
  std::string_view data;
  std::vector<int32_t> head = std::vector<int32_t>(1 << kHashBits, -1);
  std::vector<int32_t> previous = std::vector<int32_t>(kMaxDistance, -1);
  size_t inserted = 0;  // positions below this are in the chains
};

struct Match {
  int length = 0;
  int distance = 0;
};

uint32_t Hash(const unsigned char* p) {
  uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

void InsertUpTo(Matcher& m, size_t end) {
  auto bytes = reinterpret_cast<const unsigned char*>(m.data.data());
  end = std::min(end, m.data.size() < kMinMatch ? 0 : m.data.size() - kMinMatch + 1);
  for (; m.inserted < end; ++m.inserted) {
    uint32_t h = Hash(bytes + m.inserted);
    m.previous[m.inserted % kMaxDistance] = m.head[h];
    m.head[h] = static_cast<int32_t>(m.inserted);
  }
}

// The longest match for the bytes at pos (the nearest of equal ones); pos
// and all before it then join the chains.
Match FindMatch(Matcher& m, size_t pos) {
  InsertUpTo(m, pos);
  Match best;
  size_t limit = std::min<size_t>(kMaxMatch, m.data.size() - pos);
  if (limit >= kMinMatch) {
    auto bytes = reinterpret_cast<const unsigned char*>(m.data.data());
    const unsigned char* here = bytes + pos;
    int32_t candidate = m.head[Hash(here)];
    for (int tries = 0; tries < kMaxChain && candidate >= 0; ++tries) {
      size_t distance = pos - static_cast<size_t>(candidate);
      if (distance > kMaxDistance) break;
      const unsigned char* there = bytes + candidate;
      if (there[best.length] == here[best.length]) {
        size_t len = 0;
        while (len < limit && there[len] == here[len]) ++len;
        if (static_cast<int>(len) > best.length) {
          best = {static_cast<int>(len), static_cast<int>(distance)};
          if (len == limit) break;
        }
      }
      candidate = m.previous[candidate % kMaxDistance];
    }
  }
  InsertUpTo(m, pos + 1);
  if (best.length < kMinMatch) best = {};
  return best;
}

}  // namespace

std::string EncodeLh5(std::string_view data) {
  BitWriter w;
  if (data.empty()) return w.out;
  Matcher matcher{data};
  std::vector<Token> tokens;
  tokens.reserve(kBlockTokens);
  auto emit = [&](Token t) {
    tokens.push_back(t);
    if (tokens.size() == kBlockTokens) {
      PutBlock(w, tokens);
      tokens.clear();
    }
  };
  auto literal = [&](size_t pos) { emit({static_cast<unsigned char>(data[pos]), 0}); };

  size_t pos = 0;
  Match match = FindMatch(matcher, pos);
  while (pos < data.size()) {
    if (match.length == 0) {
      literal(pos++);
      if (pos < data.size()) match = FindMatch(matcher, pos);
      continue;
    }
    // One byte on may start a longer match; then this byte goes as a literal.
    if (match.length < kLazyLimit && pos + 1 < data.size()) {
      Match next = FindMatch(matcher, pos + 1);
      if (next.length > match.length) {
        literal(pos++);
        match = next;
        continue;
      }
    }
    emit({static_cast<uint16_t>(256 + match.length - kMinMatch),
          static_cast<uint16_t>(match.distance - 1)});
    pos += match.length;
    match = pos < data.size() ? FindMatch(matcher, pos) : Match{};
  }
  if (!tokens.empty()) PutBlock(w, tokens);
  FlushBits(w);
  return w.out;
}

}  // namespace lzh
