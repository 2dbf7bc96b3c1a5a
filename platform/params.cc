// The command line as the programs see it: code page 437 bytes where a UTF-8
// shell typed characters the code page has.
#include <string>
#include <vector>

#include "cp437.h"
#include "system.h"

namespace platform {

namespace {

std::vector<std::string> params;

}  // namespace

std::string ArgumentToCp437(std::string_view argument) {
  bool ascii = true;
  for (char c : argument) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  std::string converted;
  if (!ascii && Utf8ToCp437(argument, converted)) return converted;
  return std::string(argument);
}

void KeepParams(int argc, char** argv) {
  params.clear();
  for (int i = 0; i < argc; ++i) params.push_back(ArgumentToCp437(argv[i]));
}

int ParamCount() {
  return params.empty() ? 0 : static_cast<int>(params.size()) - 1;
}

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(params.size())) return "";
  return params[static_cast<size_t>(index)];
}

}  // namespace platform
