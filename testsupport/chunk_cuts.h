// The check every chunked scan must pass: its input cut into chunks
// anywhere, each chunk filled alone and the chunks merged in order, gives
// the one-pass result. Cuts are the line indices where a chunk begins after
// the first, ascending; a repeated index, 0 or the line count make an empty
// chunk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace quorin_test {

using Cuts = std::vector<size_t>;

// A chunk every `size` lines.
inline Cuts EvenCuts(size_t lineCount, size_t size) {
  Cuts cuts;
  for (size_t at = size; at < lineCount; at += size) cuts.push_back(at);
  return cuts;
}

// Chunks of every size from 1 to lineCount.
inline std::vector<Cuts> EverySize(size_t lineCount) {
  std::vector<Cuts> all;
  for (size_t size = 1; size <= lineCount; ++size) all.push_back(EvenCuts(lineCount, size));
  return all;
}

// One cut at every place from `from` to `to`, both included.
inline std::vector<Cuts> EverySingleCut(size_t from, size_t to) {
  std::vector<Cuts> all;
  for (size_t cut = from; cut <= to; ++cut) all.push_back({cut});
  return all;
}

// Two cuts at every pair of places (empty chunks too).
inline std::vector<Cuts> EveryPairOfCuts(size_t lineCount) {
  std::vector<Cuts> all;
  for (size_t first = 0; first <= lineCount; ++first)
    for (size_t second = first; second <= lineCount; ++second) all.push_back({first, second});
  return all;
}

// `rounds` sets of minCuts to maxCuts cuts at random places.
inline std::vector<Cuts> RandomCuts(size_t lineCount, int rounds, size_t minCuts, size_t maxCuts,
                                    std::mt19937& random) {
  std::vector<Cuts> all;
  for (int round = 0; round < rounds; ++round) {
    Cuts cuts(minCuts + random() % (maxCuts - minCuts + 1));
    for (size_t& cut : cuts) cut = random() % (lineCount + 1);
    std::sort(cuts.begin(), cuts.end());
    all.push_back(cuts);
  }
  return all;
}

inline std::string DescribeCuts(const Cuts& cuts) {
  std::string text = cuts.empty() ? "no cut" : "cut at";
  for (size_t i = 0; i < cuts.size() && i < 8; ++i) text += " " + std::to_string(cuts[i]);
  if (cuts.size() > 8) text += " ... (" + std::to_string(cuts.size()) + " cuts)";
  return text;
}

// The lines cut before each index in cuts, each chunk (made by newChunk
// from its index) given its lines by addLine alone, then handed to merge in
// order. A merge that returns false ends the scan there (a table that is
// full); one that returns nothing takes every chunk.
template <typename Chunk, typename Line, typename AddLine, typename Merge>
void MergeInChunks(const std::vector<Line>& lines, const Cuts& cuts,
                   const std::function<Chunk(size_t)>& newChunk, AddLine&& addLine, Merge&& merge) {
  std::vector<Chunk> chunks;
  for (size_t index = 0; index <= cuts.size(); ++index) chunks.push_back(newChunk(index));
  size_t chunk = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    while (chunk < cuts.size() && cuts[chunk] <= i) ++chunk;
    addLine(chunks[chunk], lines[i]);
  }
  for (const Chunk& c : chunks) {
    if constexpr (std::is_same_v<decltype(merge(c)), bool>) {
      if (!merge(c)) break;
    } else {
      merge(c);
    }
  }
}

template <typename Chunk, typename Line, typename AddLine, typename Merge>
void MergeInChunks(const std::vector<Line>& lines, const Cuts& cuts, AddLine&& addLine,
                   Merge&& merge) {
  MergeInChunks<Chunk>(
      lines, cuts, [](size_t) { return Chunk{}; }, addLine, merge);
}

// For EXPECT_TRUE: chunked(cuts) is the one-pass result `whole` for every
// set of cuts. differ(got, whole) says how a result differs ("" when it
// does not); by default results are compared with ==. A failure names the
// first cuts whose result differs and how many did.
template <typename Result, typename Chunked, typename Differ>
testing::AssertionResult EveryCutGives(const Result& whole, const std::vector<Cuts>& cutsList,
                                       Chunked&& chunked, Differ&& differ) {
  size_t failed = 0;
  std::string first;
  for (const Cuts& cuts : cutsList) {
    std::string diff = differ(chunked(cuts), whole);
    if (diff.empty()) continue;
    if (failed++ == 0) first = DescribeCuts(cuts) + ": " + diff;
  }
  if (failed == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << failed << " of " << cutsList.size()
                                     << " cuttings differ from the one pass; the first, " << first;
}

template <typename Result, typename Chunked>
testing::AssertionResult EveryCutGives(const Result& whole, const std::vector<Cuts>& cutsList,
                                       Chunked&& chunked) {
  return EveryCutGives(whole, cutsList, chunked, [](const Result& got, const Result& expected) {
    return got == expected ? std::string() : std::string("another result");
  });
}

}  // namespace quorin_test
