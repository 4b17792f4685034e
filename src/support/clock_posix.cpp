#include <time.h>

#include "support/clock.h"

#if defined(__EMSCRIPTEN__)
#include <wasi/api.h>
#endif

namespace velt {

#if defined(__EMSCRIPTEN__)
// WebAssembly: time_t is 32 bits wide there and would wrap in January 2038,
// so the clock is read as the host's 64-bit count of nanoseconds since 1970
// and turned into the civil date here (the proleptic Gregorian calendar,
// counted in eras of 400 years that start on 1 March).
UtcTime ReadUtcClock() noexcept {
  UtcTime reading{1970, 1, 1, 0, 0, 0, 0};
  __wasi_timestamp_t now = 0;
  if (__wasi_clock_time_get(__WASI_CLOCKID_REALTIME, 1000000, &now) != 0) return reading;
  const std::uint64_t seconds = now / 1000000000u;
  const std::uint64_t of_day = seconds % 86400;
  const std::uint64_t shifted = seconds / 86400 + 719468;  // days since 1 March of year 0
  const std::uint64_t era = shifted / 146097;
  const std::uint64_t day_of_era = shifted % 146097;
  const std::uint64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::uint64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::uint64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::uint64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const std::uint64_t year = era * 400 + year_of_era + (month <= 2 ? 1 : 0);
  reading.year = static_cast<std::uint32_t>(year);
  reading.month = static_cast<std::uint32_t>(month);
  reading.day = static_cast<std::uint32_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  reading.hour = static_cast<std::uint32_t>(of_day / 3600);
  reading.minute = static_cast<std::uint32_t>(of_day / 60 % 60);
  reading.second = static_cast<std::uint32_t>(of_day % 60);
  reading.millisecond = static_cast<std::uint32_t>(now / 1000000 % 1000);
  return reading;
}
#else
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

#endif

}  // namespace velt
