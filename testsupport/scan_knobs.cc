#include "scan_knobs.h"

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
    if (!(words >> chunksWord >> c.chunks >> threadsWord >> c.threads)) continue;
    c.grown = static_cast<bool>(words >> grownWord) && grownWord == "grown";
    counts.push_back(c);
  }
  return counts;
}

}  // namespace quorin_test
