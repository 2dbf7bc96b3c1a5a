// LHA.EXE stand-in: "LHA.EXE a ARCHIVE FILE..." creates the LZH archive
// ARCHIVE (".LZH" added when the name has no extension) holding the files
// named after it. The archive is written beside its final place and renamed
// over it only when complete, so a failed run leaves no half archive.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lzh_archive.h"

namespace {

bool HasExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

int Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "LHA.EXE: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[1]) != "a") {
    std::fprintf(stderr, "usage: LHA.EXE a archive file...\n");
    return 2;
  }
  std::string archive = argv[2];
  if (!HasExtension(archive)) archive += ".LZH";

  std::string bytes;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    struct stat st;
    if (!in || stat(argv[i], &st) != 0) return Fail("cannot read", argv[i]);
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) return Fail("cannot read", argv[i]);
    lzh::Member member{argv[i], data.str(), lzh::DosStamp(st.st_mtime)};
    bytes += lzh::EncodeMember(member);
  }
  bytes.push_back(0);  // end of the archive

  std::string temporary = archive + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return Fail("cannot write", temporary);
    }
  }
  if (std::rename(temporary.c_str(), archive.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail("cannot create", archive);
  }
  return 0;
}
