// The line scan with no work per line: the file read and cut into lines by
// the same reader, threads and merge the scanning programs use, each line
// only counted. Its CPU time on all cores against one thread is the floor
// of what a program's parallel run can cost this machine per line.
//
// Usage: scan_floor FILE   (QUORIN_THREADS and QUORIN_CHUNK_BYTES apply)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "parallel_scan.h"
#include "textfile.h"

namespace {

struct LineCount {
  uint64_t lines = 0;
  uint64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_floor FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::fprintf(stderr, "scan_floor: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  quorin::TextReader reader;
  quorin::OpenTextReaderOn(reader, fd, argv[1]);
  quorin::ScanPlan plan =
      quorin::PlanScan(quorin::ScanSettingsFromEnvironment(), static_cast<uint64_t>(st.st_size),
                       quorin::UsableCores());
  LineCount total;
  quorin::ScanTextLines<LineCount>(
      reader, plan, 4096,
      [](LineCount& chunk, std::string_view line) {
        ++chunk.lines;
        chunk.bytes += line.size();
      },
      [&](LineCount& chunk) {
        total.lines += chunk.lines;
        total.bytes += chunk.bytes;
      },
      [](uint64_t) {});
  quorin::CloseTextReader(reader);
  std::printf("%llu lines, %llu bytes kept, %u threads\n",
              static_cast<unsigned long long>(total.lines),
              static_cast<unsigned long long>(total.bytes), plan.threads);
  return 0;
}
