#include "archive_calls.h"

#include <cstring>

#include "caller_log.h"

namespace quorin {

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
// The factor of the sequence hash: odd, so every power of it is too.
constexpr uint64_t kSequenceFactor = 0xD6E8FEB86659FD93ull;

uint64_t Mix(uint64_t value) {
  value ^= value >> 32;
  value *= 0xD6E8FEB86659FD93ull;
  value ^= value >> 32;
  value *= 0xD6E8FEB86659FD93ull;
  value ^= value >> 32;
  return value;
}

uint64_t Power(uint64_t base, uint64_t exponent) {
  uint64_t result = 1;
  while (exponent > 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

// A run of lines of a version: the remark lines after one of its other
// lines.
struct Run {
  size_t begin, end;  // indexes into the version
};

struct Version {
  const std::vector<std::string_view>& lines;
  std::vector<size_t> core;  // indexes of the lines other than remarks
  explicit Version(const std::vector<std::string_view>& all) : lines(all) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (!IsRemarkLine(all[i])) core.push_back(i);
    }
  }
  // The remarks after core line k, and those before the first.
  Run RemarksAfter(size_t k) const {
    size_t begin = core[k] + 1;
    size_t end = k + 1 < core.size() ? core[k + 1] : lines.size();
    return {begin, end};
  }
  Run RemarksBefore() const { return {0, core.empty() ? lines.size() : core[0]}; }
};

// For each core line of longer, the core line of shorter it matches (or
// -1); false when the core of shorter is not among that of longer in order.
bool Match(const Version& shorter, const Version& longer, std::vector<long>& match) {
  match.assign(longer.core.size(), -1);
  size_t i = 0;
  for (size_t j = 0; j < longer.core.size(); ++j) {
    if (i < shorter.core.size() && shorter.lines[shorter.core[i]] == longer.lines[longer.core[j]]) {
      match[j] = static_cast<long>(i++);
    }
  }
  return i == shorter.core.size();
}

void Append(std::vector<std::string_view>& out, const Version& version, Run run) {
  for (size_t i = run.begin; i < run.end; ++i) out.push_back(version.lines[i]);
}

// The longer run of the two; the first on a tie.
void AppendLonger(std::vector<std::string_view>& out, const Version& a, Run ra, const Version& b,
                  Run rb) {
  if (rb.end - rb.begin > ra.end - ra.begin) {
    Append(out, b, rb);
  } else {
    Append(out, a, ra);
  }
}

// The union of the two, the core of shorter being among that of longer.
std::vector<std::string_view> Union(const Version& shorter, const Version& longer,
                                    const std::vector<long>& match, bool shorterFirst) {
  std::vector<std::string_view> out;
  const Version& first = shorterFirst ? shorter : longer;
  const Version& second = shorterFirst ? longer : shorter;
  AppendLonger(out, first, first.RemarksBefore(), second, second.RemarksBefore());
  for (size_t j = 0; j < longer.core.size(); ++j) {
    out.push_back(longer.lines[longer.core[j]]);
    Run own = longer.RemarksAfter(j);
    if (match[j] < 0) {
      Append(out, longer, own);
      continue;
    }
    Run other = shorter.RemarksAfter(static_cast<size_t>(match[j]));
    if (shorterFirst) {
      AppendLonger(out, shorter, other, longer, own);
    } else {
      AppendLonger(out, longer, own, shorter, other);
    }
  }
  return out;
}

}  // namespace

uint64_t LineHash(std::string_view line) {
  // Two lanes of 8 bytes, so that their multiplications overlap.
  uint64_t a = line.size() * kMultiplier, b = ~a;
  const char* at = line.data();
  size_t left = line.size();
  while (left >= 16) {
    uint64_t first, second;
    std::memcpy(&first, at, 8);
    std::memcpy(&second, at + 8, 8);
    a = (a ^ first) * kMultiplier;
    b = (b ^ second) * kSequenceFactor;
    a ^= a >> 29;
    b ^= b >> 31;
    at += 16;
    left -= 16;
  }
  uint64_t tail[2] = {0, 0};
  std::memcpy(tail, at, left);
  a = (a ^ tail[0]) * kMultiplier;
  b = (b ^ tail[1]) * kSequenceFactor;
  return Mix(a ^ Mix(b));
}

void SequenceHash::Add(uint64_t lineHash) {
  hash = hash * kSequenceFactor + lineHash;
  ++count;
}

void SequenceHash::Join(const SequenceHash& after) {
  hash = hash * Power(kSequenceFactor, after.count) + after.hash;
  count += after.count;
}

bool BeginsCall(std::string_view line) {
  return BeginsCall(line, ClassifyCallerLine(line));
}

bool IsRemarkLine(std::string_view line) {
  return ClassifyCallerLine(line) == CallerLineKind::Remark;
}

std::vector<std::string_view> MergeCallVersions(const std::vector<std::string_view>& archived,
                                                const std::vector<std::string_view>& seen) {
  if (archived == seen) return archived;
  Version a(archived), b(seen);
  std::vector<long> match;
  if (a.core.size() <= b.core.size() && Match(a, b, match)) return Union(a, b, match, true);
  if (b.core.size() <= a.core.size() && Match(b, a, match)) return Union(b, a, match, false);
  return b.core.size() > a.core.size() ? seen : archived;
}

std::vector<std::string_view> SplitCallText(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string JoinCallLines(const std::vector<std::string_view>& lines) {
  size_t size = 0;
  for (std::string_view line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace quorin
