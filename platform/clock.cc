// Today's date and the time of day, read through the C library so that a
// test can fix them with libfaketime.
#include <sys/time.h>

#include <ctime>

#include "system.h"

namespace platform {

ClockDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ClockDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

ClockTime TimeNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return ClockTime{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_usec / 10000)};
}

}  // namespace platform
