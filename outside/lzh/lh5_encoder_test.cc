// The -lh5- encoder proven by the real extractor: archives of many kinds of
// content are tested and extracted by lhasa and must give back every byte.
#include "lh5_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "lzh_archive.h"

namespace {

const char kLhasa[] = "/usr/bin/lhasa";

// Deterministic bytes with no structure to find.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string AllByteValues() {
  std::string out;
  for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>(b));
  return out;
}

// Random stretches repeated at distances of exactly the dictionary, one byte
// less, and one byte more (out of reach), with random filler between.
std::string LongDistanceRepeats() {
  std::string a = RandomBytes(8192, 1), b = RandomBytes(8191, 2), c = RandomBytes(8193, 3);
  return a + a + RandomBytes(3000, 4) + b + b + c + c + a.substr(100, 5000) + a;
}

// A file-listing-like text of about size bytes: CR LF lines of names,
// sizes, dates and descriptions drawn from small vocabularies.
std::string ListingText(size_t size) {
  const char* words[] = {"utility",   "game", "archive", "viewer", "editor", "BBS", "door",
                         "shareware", "demo", "update",  "fast",   "small",  "for", "the"};
  std::string out;
  uint32_t seed = 7;
  for (int line = 0; out.size() < size; ++line) {
    seed = seed * 1664525u + 1013904223u;
    char head[64];
    std::snprintf(head, sizeof head, "FILE%04d.ZIP %8u %02u-%02u-9%u ", line, seed >> 12,
                  (seed >> 4) % 12 + 1, (seed >> 8) % 28 + 1, (seed >> 16) % 10);
    out += head;
    for (int w = 0; w < 6; ++w) {
      seed = seed * 1664525u + 1013904223u;
      out += words[(seed >> 20) % (sizeof words / sizeof *words)];
      out += ' ';
    }
    out += "\r\n";
  }
  return out;
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct Listed {
  std::string method;
  uint32_t packedSize;
  uint32_t originalSize;
};

// The method and sizes from the headers of an archive's members.
std::vector<Listed> Members(const std::string& archive) {
  std::vector<Listed> out;
  size_t at = 0;
  while (at < archive.size() && archive[at] != 0) {
    out.push_back({archive.substr(at + 2, 5), Le32(archive, at + 7), Le32(archive, at + 11)});
    at += 2 + static_cast<unsigned char>(archive[at]) + out.back().packedSize;
  }
  return out;
}

// Where two byte strings first differ, or npos when they are equal; keeps
// a failure message short for large contents.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : n;
}

struct Content {
  const char* label;
  std::string data;
  const char* method;  // the method EncodeMember chooses
};

std::vector<Content> Contents() {
  return {
      {"empty", "", "-lh0-"},
      {"one byte", "x", "-lh0-"},
      {"repeating text", Repeat("The quick brown fox jumps over the lazy dog.\r\n", 300), "-lh5-"},
      {"random bytes", RandomBytes(50000, 9), "-lh0-"},
      {"long-distance repeats", LongDistanceRepeats(), "-lh5-"},
      {"listing text", ListingText(300 * 1024), "-lh5-"},
      {"all byte values", AllByteValues(), "-lh0-"},
      {"all byte values repeated", Repeat(AllByteValues(), 64), "-lh5-"},
      {"a long run of one byte", std::string(100000, 'A'), "-lh5-"},
      {"text then random", ListingText(40000) + RandomBytes(40000, 11), "-lh5-"},
  };
}

// Writes the archive into dir, has lhasa test it and extract it into a
// fresh folder, and returns the bytes extracted under name.
std::string ExtractWithLhasa(const quorin_test::ScratchDir& dir, const std::string& archive,
                             const std::string& name) {
  quorin_test::WriteFile(dir / "TEST.LZH", archive);
  quorin_test::RunOptions options;
  options.directory = dir.path;
  auto tested = quorin_test::Run(kLhasa, {"t", "TEST.LZH"}, options);
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  auto extracted = quorin_test::Run(kLhasa, {"x", "TEST.LZH"}, options);
  EXPECT_EQ(extracted.exitCode, 0) << extracted.out << extracted.err;
  EXPECT_TRUE(quorin_test::Exists(dir / name)) << name;
  return quorin_test::ReadFile(dir / name);
}

TEST(Lh5RoundTrip, ExtractorGivesBackEveryKindOfContent) {
  for (const Content& c : Contents()) {
    SCOPED_TRACE(c.label);
    quorin_test::ScratchDir dir;
    lzh::Member member{"MEMBER.DAT", c.data, lzh::DosStamp(0)};
    std::string archive = lzh::EncodeMember(member) + '\0';
    std::vector<Listed> listed = Members(archive);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].method, c.method);
    EXPECT_EQ(listed[0].originalSize, c.data.size());
    EXPECT_LE(listed[0].packedSize, c.data.size());
    EXPECT_EQ(FirstDifference(ExtractWithLhasa(dir, archive, "MEMBER.DAT"), c.data),
              std::string::npos);
  }
}

TEST(Lh5RoundTrip, CompressedStreamDecodesEvenWhenNotSmaller) {
  // The stream itself, kept even where storing would win: random bytes
  // (literal-only blocks), a lone byte, every byte value once.
  for (const Content& c : Contents()) {
    if (c.data.empty()) continue;
    SCOPED_TRACE(c.label);
    quorin_test::ScratchDir dir;
    lzh::Member member{"FORCED.BIN", c.data, lzh::DosStamp(0)};
    std::string archive = lzh::EncodeMemberAs(member, "-lh5-", lzh::EncodeLh5(c.data)) + '\0';
    EXPECT_EQ(FirstDifference(ExtractWithLhasa(dir, archive, "FORCED.BIN"), c.data),
              std::string::npos);
  }
}

TEST(Lh5RoundTrip, ArchiveOfSeveralMembersMixesMethods) {
  quorin_test::ScratchDir dir;
  std::string text = ListingText(20000), noise = RandomBytes(3000, 5);
  std::string archive = lzh::EncodeMember({"TEXT.TXT", text, lzh::DosStamp(0)}) +
                        lzh::EncodeMember({"NOISE.BIN", noise, lzh::DosStamp(0)}) + '\0';
  std::vector<Listed> listed = Members(archive);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].method, "-lh5-");
  EXPECT_EQ(listed[1].method, "-lh0-");
  EXPECT_EQ(FirstDifference(ExtractWithLhasa(dir, archive, "TEXT.TXT"), text), std::string::npos);
  EXPECT_EQ(FirstDifference(quorin_test::ReadFile(dir / "NOISE.BIN"), noise), std::string::npos);
}

TEST(Lh5Encoder, TextShrinksWell) {
  // Repetitive text and a listing compress to well under half.
  struct Row {
    const char* label;
    std::string data;
    double atMost;  // packed size as a share of the original
  };
  Row rows[] = {
      {"repeating text", Repeat("The quick brown fox jumps over the lazy dog.\r\n", 300), 0.05},
      {"listing text", ListingText(300 * 1024), 0.5},
      {"a long run of one byte", std::string(100000, 'A'), 0.01},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_LE(lzh::EncodeLh5(r.data).size(), r.atMost * r.data.size());
  }
}

TEST(Lh5Encoder, MegabytesCompressQuickly) {
  // The hash chains are bounded: no content makes the search quadratic.
  std::string data = ListingText(2 << 20) + std::string(1 << 20, '\0') + RandomBytes(1 << 20, 3);
  auto start = std::chrono::steady_clock::now();
  std::string packed = lzh::EncodeLh5(data);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);  // about 0.3 s in a release build; the slack is for sanitizers
  EXPECT_LT(packed.size(), data.size());
}

}  // namespace
