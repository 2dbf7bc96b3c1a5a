// SOLBRANE's command-line parameter split into its fields.
#include <cstdint>
#include <string_view>

#include "popularity.h"

using namespace quorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view parameter(reinterpret_cast<const char*>(data), size);
  SolbraneParameter split = SplitParameter(parameter);
  SolbraneLabel(split);
  return 0;
}
