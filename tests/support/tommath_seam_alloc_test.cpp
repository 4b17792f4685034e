// LibTomMath's digits through the library's allocator seam, watched by the
// test allocator: a number that grows (LibTomMath reallocates its digits) and
// a number released with every digit in use, the last ones included, must
// leave no unwiped block behind. This program links the static core, whose
// LibTomMath copy calls the seam.
#include <gtest/gtest.h>
#include <tommath.h>

#include "helpers/alloc_hook.h"

namespace {

using velt_test::ArmAllocator;
using velt_test::DisarmAllocator;

// Every digit of `a` in use, none of them zero.
void FillEveryDigit(mp_int& a) {
  for (int i = 0; i < a.alloc; ++i) {
    a.dp[i] = (static_cast<mp_digit>(0x5A5A5A5Au) * static_cast<mp_digit>(i + 1) | 1) & MP_MASK;
  }
  a.used = a.alloc;
}

TEST(TomMathSeam, GrownAndReleasedNumbersLeaveNoDigitsBehind) {
  struct Row {
    const char* name;
    int first, grown;  // digits allocated, then grown to
  };
  const Row rows[] = {{"released full", 8, 0}, {"grown once", 4, 40}, {"grown far", 2, 300}};
  for (const Row& row : rows) {
    ArmAllocator(0);
    mp_int a;
    ASSERT_EQ(mp_init_size(&a, row.first), MP_OKAY);
    FillEveryDigit(a);
    if (row.grown > 0) {
      ASSERT_EQ(mp_grow(&a, row.grown), MP_OKAY);
      FillEveryDigit(a);
    }
    // Arithmetic that grows its result in place, then the release.
    ASSERT_EQ(mp_mul(&a, &a, &a), MP_OKAY);
    FillEveryDigit(a);
    mp_clear(&a);
    const auto r = DisarmAllocator();
    EXPECT_GE(r.allocations, row.grown > 0 ? 2u : 1u) << row.name;
    EXPECT_EQ(r.leaked, 0u) << row.name;
    EXPECT_EQ(r.unwiped, 0u) << row.name << ": digits released unwiped";
    EXPECT_EQ(r.regrown, 0u) << row.name << ": digits left behind by realloc";
  }
}

}  // namespace
