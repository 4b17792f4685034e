// The platform seams: the UTC clock and the system random source.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "support/clock.h"
#include "support/system_random.h"

namespace {

// Milliseconds since 1970 from the system's real-time clock, the source that
// the UTC clock reads (time() would not do: it lags it after each second
// boundary).
std::int64_t NowMilliseconds() {
#if defined(_WIN32)
  FILETIME now;
  GetSystemTimeAsFileTime(&now);  // 100 ns units since 1601
  const auto ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000) - 11644473600000;
#else
  timespec now{};
  EXPECT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
#endif
}

// The reading as milliseconds since 1970 (days from the civil date).
std::int64_t Milliseconds(const velt::UtcTime& t) {
  const std::int64_t y = std::int64_t{t.year} - (t.month <= 2 ? 1 : 0);
  const std::int64_t era = y / 400, year_of_era = y - era * 400;
  const std::int64_t month = t.month > 2 ? t.month - 3 : t.month + 9;
  const std::int64_t day_of_year = (153 * month + 2) / 5 + t.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + std::int64_t{t.second} * 1000 +
         t.millisecond;
}

#if !defined(_WIN32)
// The POSIX clock goes through time_t, which 32-bit Linux builds ask to be
// 64 bits wide (_TIME_BITS=64): a 32-bit one wraps in January 2038. Windows
// reads the clock with GetSystemTime, without time_t.
static_assert(sizeof(time_t) >= 8);
#endif

TEST(PlatformSeams, ClockReadsTheCurrentUtcTime) {
  // Past 2038, where a 32-bit time_t would have wrapped.
  EXPECT_EQ(Milliseconds({2040, 2, 29, 12, 0, 1, 5}), 2214129601005);
  const std::int64_t before = NowMilliseconds();
  const velt::UtcTime now = velt::ReadUtcClock();
  const std::int64_t after = NowMilliseconds();
  EXPECT_LT(now.millisecond, 1000u);
  EXPECT_LE(before, Milliseconds(now));
  EXPECT_LE(Milliseconds(now), after);
}

TEST(PlatformSeams, SystemRandomFillsLargeAndSmallRequests) {
  std::vector<std::uint8_t> a(100000, 0), b(100000, 0);
  ASSERT_TRUE(velt::SystemRandom(a.data(), a.size()));
  ASSERT_TRUE(velt::SystemRandom(b.data(), b.size()));
  EXPECT_NE(a, b);
  // Every byte value turns up in 100000 bytes; a short fill would leave zeros.
  std::vector<int> seen(256, 0);
  for (auto x : a) seen[x]++;
  for (int v = 0; v < 256; ++v) EXPECT_GT(seen[v], 200) << v;
  EXPECT_TRUE(velt::SystemRandom(a.data(), 0));
}

}  // namespace
