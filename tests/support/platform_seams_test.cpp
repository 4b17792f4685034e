// The platform seams: the UTC clock and the system random source.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "support/clock.h"
#include "support/system_random.h"

namespace {

TEST(PlatformSeams, ClockReadsTheCurrentUtcTime) {
  const std::time_t before = std::time(nullptr);
  const velt::UtcTime now = velt::ReadUtcClock();
  const std::time_t after = std::time(nullptr);
  std::tm fields{};
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
#if defined(_WIN32)
    gmtime_s(&fields, &t);  // the Windows C runtime's form, arguments swapped
#else
    gmtime_r(&t, &fields);
#endif
    matched = now.year == unsigned(fields.tm_year + 1900) &&
              now.month == unsigned(fields.tm_mon + 1) && now.day == unsigned(fields.tm_mday) &&
              now.hour == unsigned(fields.tm_hour) && now.minute == unsigned(fields.tm_min) &&
              now.second == unsigned(fields.tm_sec);
  }
  EXPECT_TRUE(matched);
  EXPECT_LT(now.millisecond, 1000u);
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
