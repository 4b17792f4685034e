// Miller-Rabin on fixed-size limbs against LibTomMath's mp_prime_miller_rabin,
// base by base, on random odd candidates, strong pseudoprimes and Mersenne
// primes of every covered width (no OpenSSL: this suite runs on every build).
#include "rsa/miller_rabin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "reference/miller_rabin_compare.h"
#include "bignum/bigint.h"

namespace {

using velt_test::CompareAllBases;
using velt_test::CompareEightBases;
using velt_test::kWidths;
using velt_test::SetFromBytes;
using velt_test::Width;

TEST(FixedMillerRabin, RandomOddCandidatesAgreeWithLibTomMath) {
  auto rng = velt_test::MakeRng();
  for (const Width& width : kWidths) {
    SCOPED_TRACE(std::to_string(width.bytes) + " bytes");
    std::vector<std::uint8_t> bytes(width.bytes);
    for (int i = 0; i < width.eight_bases; ++i) {
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(rng());
      bytes.back() |= 1;
      // Half with the top bit set, as key generation draws them.
      bytes.front() = static_cast<std::uint8_t>(bytes.front() | (i % 2 == 0 ? 0xC0 : 0x01));
      velt::BigInt value;
      SetFromBytes(value, bytes);
      if (i < width.all_bases) CompareAllBases(value);
      CompareEightBases(value);
    }
  }
}

TEST(FixedMillerRabin, StrongPseudoprimes) {
  struct Case {
    const char* decimal;
    const char* passing;  // the bases from 2 to 19 that pass
  };
  const Case cases[] = {
      // Strong pseudoprimes to every prime base up to 23, 37 and 41.
      {"3825123056546413051", nullptr},
      {"318665857834031151167461", nullptr},
      {"3317044064679887385961981", nullptr},
      // (6k+1)(12k+1)(18k+1), all three prime: a Carmichael number, so b^(n-1)
      // is 1 for every base prime to it; the squarings reach 1 without
      // passing n - 1 for all but a few bases.
      {"170141184939829968863312901552301650481", "3 9 16 "},
      // p (2p - 1) with both prime: strong pseudoprime to 2 to 17, not to 19.
      {"30020830945551001", "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "},
      {"670390396497129854978701249910292306373968291498866875196487403670038410325954059194696"
       "2890854323541942981364466979522149600853821160538195768774210886921",
       "9 12 16 19 "},
  };
  for (const auto& c : cases) {
    velt::BigInt value;
    ASSERT_EQ(mp_read_radix(value.get(), c.decimal, 10), MP_OKAY);
    const std::string passing = CompareAllBases(value);
    if (c.passing != nullptr) {
      EXPECT_EQ(passing, c.passing) << c.decimal;
    }
    CompareEightBases(value);
    bool passed = false;
    constexpr std::uint32_t kBases[] = {2, 3, 5, 7, 11, 13, 17, 19};
    ASSERT_TRUE(velt::FixedMillerRabin(value.get(), kBases, 8, passed));
    if (c.passing == nullptr) {
      EXPECT_TRUE(passed) << c.decimal;
    }
  }
}

// Mersenne primes 2^p - 1: the top limb partly used, every other limb all ones.
TEST(FixedMillerRabin, MersennePrimes) {
  for (int p : {61, 89, 107, 127, 521, 607, 1279}) {
    velt::BigInt value;
    ASSERT_EQ(mp_2expt(value.get(), p), MP_OKAY);
    ASSERT_EQ(mp_sub_d(value.get(), 1, value.get()), MP_OKAY);
    EXPECT_EQ(CompareAllBases(value), "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 ") << p;
  }
}

TEST(FixedMillerRabin, DeclinesWhatItDoesNotCover) {
  const std::uint32_t two = 2, one = 1;
  struct Case {
    const char* decimal;
    const std::uint32_t* base;
    bool covered;
    const char* why;
  };
  const Case cases[] = {
      {"4294967297", &two, true, "2^32 + 1"},      {"4294967295", &two, false, "below 2^32"},
      {"4294967298", &two, false, "even"},         {"-4294967297", &two, false, "negative"},
      {"4294967297", &one, false, "base below 2"},
  };
  for (const auto& c : cases) {
    velt::BigInt value;
    ASSERT_EQ(mp_read_radix(value.get(), c.decimal, 10), MP_OKAY);
    bool passed = true;
    EXPECT_EQ(velt::FixedMillerRabin(value.get(), c.base, 1, passed), c.covered) << c.why;
  }
  // Wider than 4096 bits goes to LibTomMath.
  velt::BigInt wide;
  ASSERT_EQ(mp_2expt(wide.get(), 4096), MP_OKAY);
  ASSERT_EQ(mp_add_d(wide.get(), 1, wide.get()), MP_OKAY);
  bool passed = true;
  EXPECT_FALSE(velt::FixedMillerRabin(wide.get(), &two, 1, passed));
  ASSERT_EQ(mp_sub_d(wide.get(), 2, wide.get()), MP_OKAY);
  EXPECT_TRUE(velt::FixedMillerRabin(wide.get(), &two, 1, passed));
}

}  // namespace
