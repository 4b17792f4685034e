// Miller-Rabin on fixed-size limbs against LibTomMath's mp_prime_miller_rabin,
// base by base, on random odd candidates, primes, products of primes and
// strong pseudoprimes of every covered width.
#include "rsa/miller_rabin.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <string>
#include <vector>

#include "rsa/bn_bridge.h"
#include "rsa/prime.h"
#include "support/test_util.h"

namespace {

bool LibTomMathRound(const velt::BigInt& value, std::uint32_t b) {
  velt::BigInt base;
  mp_set_u32(base.get(), b);
  mp_bool passed = MP_NO;
  EXPECT_EQ(mp_prime_miller_rabin(value.get(), base.get(), &passed), MP_OKAY);
  return passed == MP_YES;
}

bool FixedRound(const velt::BigInt& value, std::uint32_t b) {
  bool passed = false;
  EXPECT_TRUE(velt::FixedMillerRabin(value.get(), &b, 1, passed)) << "not covered";
  return passed;
}

// Every base from 2 to 19, one at a time; returns the bases that passed.
std::string CompareAllBases(const velt::BigInt& value) {
  std::string passed;
  for (std::uint32_t b = 2; b <= 19; ++b) {
    const bool expected = LibTomMathRound(value, b);
    EXPECT_EQ(FixedRound(value, b), expected)
        << "base " << b << ", n = " << velt_test::BnToHex(velt_test::ToBn(value).get());
    if (expected) passed += std::to_string(b) + " ";
  }
  return passed;
}

// The eight bases of the probable-prime test in one call, against
// LibTomMath's rounds stopping at the first failure.
void CompareEightBases(const velt::BigInt& value) {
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
  EXPECT_EQ(passed, expected) << velt_test::BnToHex(velt_test::ToBn(value).get());
}

void SetFromBytes(velt::BigInt& value, const std::vector<std::uint8_t>& bytes) {
  ASSERT_EQ(velt::ReadBigEndian(value, bytes.data(), bytes.size()), STATUS_OK);
}

// Widths in bytes: the prime sizes key generation draws (one full set of
// limbs, top bit set), and widths whose top limb is partly used.
struct Width {
  std::size_t bytes;
  int all_bases;    // candidates checked base by base, 2 to 19
  int eight_bases;  // candidates checked with the eight bases in one call
};
constexpr Width kWidths[] = {
    {5, 1000, 3000}, {8, 1000, 3000}, {9, 1000, 3000}, {16, 1000, 3000}, {24, 300, 2000},
    {32, 300, 2000}, {33, 200, 2000}, {64, 100, 2000}, {65, 50, 500},    {100, 30, 400},
    {128, 20, 400},  {200, 8, 100},   {256, 8, 100},
};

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

TEST(FixedMillerRabin, PrimesAndProductsOfTwoPrimes) {
  BN_CTX* ctx = BN_CTX_new();
  velt_test::Bn p(BN_new()), q(BN_new()), n(BN_new());
  for (const Width& width : kWidths) {
    const int bits = static_cast<int>(8 * width.bytes);
    SCOPED_TRACE(std::to_string(bits) + " bits");
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr), 1);
      velt::BigInt prime;
      velt_test::SetFromBn(prime, p.get());
      EXPECT_EQ(CompareAllBases(prime), "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 ");
      CompareEightBases(prime);

      ASSERT_EQ(BN_generate_prime_ex(p.get(), bits / 2, 0, nullptr, nullptr, nullptr), 1);
      ASSERT_EQ(BN_generate_prime_ex(q.get(), bits - bits / 2, 0, nullptr, nullptr, nullptr), 1);
      BN_mul(n.get(), p.get(), q.get(), ctx);
      velt::BigInt composite;
      velt_test::SetFromBn(composite, n.get());
      CompareAllBases(composite);
      CompareEightBases(composite);
    }
  }
  BN_CTX_free(ctx);
}

// The largest primes below 2^(64N) fill every limb; R mod n is then small.
TEST(FixedMillerRabin, LargestPrimesBelowAWholeNumberOfLimbs) {
  BN_CTX* ctx = BN_CTX_new();
  velt_test::Bn n(BN_new());
  for (int limbs : {1, 2, 4, 8, 16, 32}) {
    BN_zero(n.get());
    BN_set_bit(n.get(), 64 * limbs);
    BN_sub_word(n.get(), 1);
    while (BN_check_prime(n.get(), ctx, nullptr) != 1) BN_sub_word(n.get(), 2);
    velt::BigInt prime;
    velt_test::SetFromBn(prime, n.get());
    EXPECT_EQ(CompareAllBases(prime), "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 ") << limbs;
    // 2^(64N) - 1 itself: composite, every limb all ones.
    BN_zero(n.get());
    BN_set_bit(n.get(), 64 * limbs);
    BN_sub_word(n.get(), 1);
    velt::BigInt ones;
    velt_test::SetFromBn(ones, n.get());
    CompareAllBases(ones);
  }
  BN_CTX_free(ctx);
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
      {"670390396497129854978701249910292306373968291498866875196487403670038410325954059194696"
       "2890854323541942981364466979522149600853821160538195768774210886921",
       "9 12 16 19 "},
  };
  for (const auto& c : cases) {
    velt::BigInt value;
    velt_test::SetFromDecimal(value, c.decimal);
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
    velt_test::SetFromDecimal(value, c.decimal);
    bool passed = true;
    EXPECT_EQ(velt::FixedMillerRabin(value.get(), c.base, 1, passed), c.covered) << c.why;
  }
  // Wider than 2048 bits goes to LibTomMath.
  velt::BigInt wide;
  ASSERT_EQ(mp_2expt(wide.get(), 2048), MP_OKAY);
  ASSERT_EQ(mp_add_d(wide.get(), 1, wide.get()), MP_OKAY);
  bool passed = true;
  EXPECT_FALSE(velt::FixedMillerRabin(wide.get(), &two, 1, passed));
  ASSERT_EQ(mp_sub_d(wide.get(), 2, wide.get()), MP_OKAY);
  EXPECT_TRUE(velt::FixedMillerRabin(wide.get(), &two, 1, passed));
}

}  // namespace
