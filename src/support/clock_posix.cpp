#include <time.h>

#include "support/clock.h"

namespace velt {

UtcTime ReadUtcClock() noexcept {
  UtcTime reading{1970, 1, 1, 0, 0, 0, 0};
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return reading;
  tm fields{};
  if (gmtime_r(&now.tv_sec, &fields) == nullptr || fields.tm_year < -1900) return reading;
  reading.year = static_cast<std::uint32_t>(fields.tm_year + 1900);
  reading.month = static_cast<std::uint32_t>(fields.tm_mon + 1);
  reading.day = static_cast<std::uint32_t>(fields.tm_mday);
  reading.hour = static_cast<std::uint32_t>(fields.tm_hour);
  reading.minute = static_cast<std::uint32_t>(fields.tm_min);
  // A leap second reads as second 60, as on any UTC clock.
  reading.second = static_cast<std::uint32_t>(fields.tm_sec);
  reading.millisecond = static_cast<std::uint32_t>(now.tv_nsec / 1000000);
  return reading;
}

}  // namespace velt
