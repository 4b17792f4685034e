// A module for clock_test.mjs: the library's UTC clock, exported so that a
// test can answer the host's clock with any instant and read the fields back.
#include <cstdint>

#include "support/clock.h"

extern "C" __attribute__((visibility("default"))) void velt_read_clock(std::uint32_t* fields) {
  const velt::UtcTime t = velt::ReadUtcClock();
  const std::uint32_t all[] = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  for (int i = 0; i < 7; ++i) fields[i] = all[i];
}
