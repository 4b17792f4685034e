// Comparing the limb Miller-Rabin rounds with LibTomMath's, base by base.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/digits_twin.h"
#include "bignum/bigint.h"
#include "rsa/miller_rabin.h"

namespace velt_test {

inline std::string Hex(const velt::BigInt& value) {
  char text[1100];
  if (mp_to_radix(value.get(), text, sizeof text, nullptr, 16) != MP_OKAY) return "?";
  return text;
}

inline bool LibTomMathRound(const velt::BigInt& value, std::uint32_t b) {
  velt::BigInt base;
  mp_set_u32(base.get(), b);
  mp_bool passed = MP_NO;
  EXPECT_EQ(mp_prime_miller_rabin(value.get(), base.get(), &passed), MP_OKAY);
  return passed == MP_YES;
}

inline bool FixedRound(const velt::BigInt& value, std::uint32_t b) {
  bool passed = false;
  EXPECT_TRUE(velt::FixedMillerRabin(value.get(), &b, 1, passed)) << "not covered";
#if VELT_DIGITS
  // The digit rounds' portable twin, where the candidate takes two limbs or
  // more, up to the primes of 1024-bit keys (it is slow beyond; the twin's
  // powers are checked at every width).
  std::vector<std::uint8_t> be(mp_ubin_size(value.get()));
  std::size_t written = 0;
  EXPECT_EQ(mp_to_ubin(value.get(), be.data(), be.size(), &written), MP_OKAY);
  velt::twin::TwinCandidate candidate;
  if (be.size() <= 64 && candidate.Setup(be.data(), be.size())) {
    EXPECT_EQ(candidate.Round(be.data(), be.size(), b), passed) << "the digit rounds' twin";
  }
#endif
  return passed;
}

// Every base from 2 to 19, one at a time; returns the bases that passed.
inline std::string CompareAllBases(const velt::BigInt& value) {
  std::string passed;
  for (std::uint32_t b = 2; b <= 19; ++b) {
    const bool expected = LibTomMathRound(value, b);
    EXPECT_EQ(FixedRound(value, b), expected) << "base " << b << ", n = " << Hex(value);
    if (expected) passed += std::to_string(b) + " ";
  }
  return passed;
}

// The eight bases of the probable-prime test in one call, against
// LibTomMath's rounds stopping at the first failure.
inline void CompareEightBases(const velt::BigInt& value) {
  constexpr std::uint32_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19};
  bool expected = true;
  for (const std::uint32_t b : kBases) {
    if (!LibTomMathRound(value, b)) {
      expected = false;
      break;
    }
  }
  bool passed = !expected;
  ASSERT_TRUE(velt::FixedMillerRabin(value.get(), kBases, 8, passed));
  EXPECT_EQ(passed, expected) << Hex(value);
}

inline void SetFromBytes(velt::BigInt& value, const std::vector<std::uint8_t>& bytes) {
  ASSERT_EQ(velt::ReadBigEndian(value, bytes.data(), bytes.size()), STATUS_OK);
}

// Widths in bytes: the prime sizes key generation draws (one full set of
// limbs, top bit set), and widths whose top limb is partly used.
struct Width {
  std::size_t bytes;
  int all_bases;    // candidates checked base by base, 2 to 19
  int eight_bases;  // candidates checked with the eight bases in one call
};
inline constexpr Width kWidths[] = {
    {5, 1000, 3000}, {8, 1000, 3000}, {9, 1000, 3000}, {16, 1000, 3000}, {24, 300, 2000},
    {32, 300, 2000}, {33, 200, 2000}, {64, 100, 2000}, {65, 50, 500},    {100, 30, 400},
    {128, 20, 400},  {200, 8, 100},   {256, 8, 100},
};

}  // namespace velt_test
