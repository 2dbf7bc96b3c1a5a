/*
 * Turns knob settings into environment variables for a run, then judges that run from the counts
 * file it leaves. SetScanKnobs comes before the run and ScanRanAsAsked after it, with the same
 * path and knobs. The verdict is a string, so a failing test can print what was seen beside what
 * was asked.
 */
#include "scan_knobs.h"

#include <algorithm>
#include <sstream>

namespace quorin_test {

std::vector<ScanKnobs> ParallelKnobs(const std::string& smallChunk) {
  std::vector<ScanKnobs> knobs;
  for (unsigned threads : {2u, 3u, 8u}) {
    knobs.push_back({threads, smallChunk});
    knobs.push_back({threads, ""});
  }
  return knobs;
}

std::string Describe(const ScanKnobs& knobs) {
  return "QUORIN_THREADS=" + std::to_string(knobs.threads) +
         " QUORIN_CHUNK_BYTES=" + (knobs.chunkBytes.empty() ? "(default)" : knobs.chunkBytes);
}

void SetScanKnobs(RunOptions& options, const ScanKnobs& knobs, const std::string& countsPath) {
  options.env["QUORIN_THREADS"] = std::to_string(knobs.threads);
  options.env["QUORIN_CHUNK_BYTES"] = knobs.chunkBytes;
  options.env["QUORIN_SCAN_COUNTS"] = countsPath;
  // Lines left from an earlier run would be counted as extra scans.
  WriteFile(countsPath, "");
}

std::vector<ScanCounts> ReadScanCounts(const std::string& countsPath) {
  std::vector<ScanCounts> counts;
  std::istringstream lines(ReadFile(countsPath));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string chunksWord, threadsWord, grownWord;
    ScanCounts c;
    // The label words are read but not compared; a line without both numbers is skipped.
    if (!(words >> chunksWord >> c.chunks >> threadsWord >> c.threads)) continue;
    c.grown = static_cast<bool>(words >> grownWord) && grownWord == "grown";
    counts.push_back(c);
  }
  return counts;
}

std::string ScanRanAsAsked(const std::string& countsPath, const ScanKnobs& knobs, bool cuttable,
                           bool grown) {
  std::vector<ScanCounts> counts = ReadScanCounts(countsPath);
  if (counts.size() != 1) return std::to_string(counts.size()) + " scans reported";
  const ScanCounts& c = counts[0];
  std::string seen = "chunks " + std::to_string(c.chunks) + " threads " +
                     std::to_string(c.threads) + (c.grown ? " grown" : "");
  // Asking 8 threads for 5 chunks expects 5.
  unsigned threads =
      cuttable ? static_cast<unsigned>(std::min<uint64_t>(knobs.threads, c.chunks)) : 1u;
  // A single chunk would lower the expected threads to 1 and match an unsplit scan, hence the
  // separate chunk check.
  if ((cuttable && c.chunks < 2) || c.threads != threads || c.grown != grown)
    return seen + ", asked " + Describe(knobs);
  return "";
}

}  // namespace quorin_test
