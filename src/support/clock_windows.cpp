/*
 * Takes the UTC time from GetSystemTime and widens its 16-bit fields to 32 bits; months already
 * count from 1.
 */
#include <windows.h>

#include "support/clock.h"

namespace velt {

UtcTime ReadUtcClock() noexcept {
  SYSTEMTIME now;
  GetSystemTime(&now);  // UTC; cannot fail
  UtcTime reading;
  reading.year = now.wYear;
  reading.month = now.wMonth;
  reading.day = now.wDay;
  reading.hour = now.wHour;
  reading.minute = now.wMinute;
  reading.second = now.wSecond;
  reading.millisecond = now.wMilliseconds;
  return reading;
}

}  // namespace velt
