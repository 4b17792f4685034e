// The UTC clock, read through one small function with a file per platform.
#pragma once

#include <cstdint>

namespace velt {

// One reading of the UTC date and time. Month and day count from 1.
struct UtcTime {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
  std::uint32_t hour;
  std::uint32_t minute;
  std::uint32_t second;
  std::uint32_t millisecond;
};

// The current UTC time. Should the platform refuse a reading, the fields are
// those of 1 January 1970, 00:00:00.000.
UtcTime ReadUtcClock() noexcept;

}  // namespace velt
