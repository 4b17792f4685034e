// The allocation sweep shared by the *_alloc_test.cpp files: fails the 1st,
// 2nd, ... allocation of a call until it succeeds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "helpers/alloc_hook.h"
#include "velt_crypt.h"

namespace velt_test {

// Every failed run must give STATUS_NO_MEMORY, leave the output buffer as it
// was and leak nothing; the run that fails nothing must give the same output
// as an unobserved call.
inline void SweepAllocations(const char* name, const std::function<int(char*)>& call,
                             std::size_t capacity) {
  std::vector<char> expected(capacity + 16, '\x5A');
  ASSERT_EQ(call(expected.data()), STATUS_OK) << name;
  for (std::size_t n = 1;; ++n) {
    ASSERT_LT(n, 1000u) << name;
    std::vector<char> out(capacity + 16, '\x5A');
    ArmAllocator(n);
    const int status = call(out.data());
    const auto report = DisarmAllocator();
    EXPECT_EQ(report.leaked, 0u) << name << " failing allocation " << n;
    EXPECT_EQ(report.unwiped, 0u) << name << " failing allocation " << n;
    if (report.failed == 0) {
      EXPECT_EQ(status, STATUS_OK) << name;
      EXPECT_EQ(out, expected) << name;
      break;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY) << name << " failing allocation " << n;
    EXPECT_EQ(out, std::vector<char>(capacity + 16, '\x5A')) << name << " failing allocation " << n;
  }
}

// Runs `call` with every allocation failing and returns its status; the call
// must make no allocation at all.
inline int CallWithoutAllocating(const char* name, const std::function<int(char*)>& call,
                                 std::size_t capacity) {
  std::vector<char> out(capacity, '\x5A');
  ArmAllocator(1, true);
  const int status = call(out.data());
  const auto report = DisarmAllocator();
  EXPECT_EQ(report.allocations, 0u) << name;
  EXPECT_EQ(out, std::vector<char>(capacity, '\x5A')) << name;
  return status;
}

}  // namespace velt_test
