// The environment and the system's error messages.
#include <cstdlib>
#include <cstring>
#include <string>

#include "system.h"

namespace platform {

std::string GetEnv(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? "" : value;
}

std::string ErrorText(int errorNumber) {
  return std::strerror(errorNumber);
}

}  // namespace platform
