// GOLMIRA2.COM stand-in: "GOLMIRA2.COM SOURCE TARGET" writes TARGET as the
// sorted SOURCE listing. Lines are copied whole; nothing after a byte 26 is
// kept. TARGET appears only when it is complete.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "listing_sort.h"
#include "textfile.h"

namespace {

int Fail(const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "GOLMIRA2.COM: %s %s: %s\n", what, path.c_str(), std::strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: GOLMIRA2.COM source target\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];

  std::vector<std::string> lines;
  {
    quorin::TextReader reader;
    if (!quorin::OpenTextReader(reader, source)) return Fail("cannot read", source, errno);
    std::string line;
    while (quorin::ReadWholeTextLine(reader, line)) lines.push_back(line);
  }

  // Written with the C library: on a failure the sorter reports and ends on
  // its own, leaving the caller's screen alone.
  const std::string temporary = target + ".$$$";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return Fail("cannot create", temporary, errno);
  for (const std::string& line : sorter::SortListingLines(lines)) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fwrite("\r\n", 1, 2, out);
  }
  bool written = !std::ferror(out);
  written = (std::fclose(out) == 0) && written;
  if (!written) {
    int error = errno;
    std::remove(temporary.c_str());
    return Fail("cannot write", temporary, error);
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    std::remove(temporary.c_str());
    return Fail("cannot create", target, error);
  }
  return 0;
}
