// The probable-prime test divides by runs of small primes at once; its
// decision must be that of dividing by each small prime in turn and then
// running the eight Miller-Rabin rounds.
#include <gtest/gtest.h>

#include <vector>

#include "helpers/test_util.h"
#include "bignum/bigint.h"
#include "rsa/prime.h"

namespace velt {
namespace {

// The test as first written: one remainder per small prime.
bool ReferenceIsPrime(const mp_int* a) {
  if (mp_cmp_d(a, kSmallPrimes.back()) != MP_GT) {
    for (const auto p : kSmallPrimes) {
      if (mp_cmp_d(a, p) == MP_EQ) return true;
    }
    return false;
  }
  for (const auto p : kSmallPrimes) {
    mp_digit r = 0;
    EXPECT_EQ(mp_mod_d(a, p, &r), MP_OKAY);
    if (r == 0) return false;
  }
  mp_int base;
  EXPECT_EQ(mp_init(&base), MP_OKAY);
  bool prime = true;
  for (const std::uint32_t b : {2u, 3u, 5u, 7u, 11u, 13u, 17u, 19u}) {
    mp_set_u32(&base, b);
    mp_bool passed = MP_NO;
    EXPECT_EQ(mp_prime_miller_rabin(a, &base, &passed), MP_OKAY);
    if (passed != MP_YES) {
      prime = false;
      break;
    }
  }
  mp_clear(&base);
  return prime;
}

TEST(TrialDivision, SameDecisionAsOneSmallPrimeAtATime) {
  auto rng = velt_test::MakeRng(101);
  BigInt value, factor;
  ASSERT_EQ(Initialised(value, factor), STATUS_OK);
  int primes = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> bytes(velt_test::RandomLength(rng, 1, 40));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    bytes.back() |= 1;
    ASSERT_EQ(ReadBigEndian(value, bytes.data(), bytes.size()), STATUS_OK);
    // Every third value a multiple of one small prime, the last ones above all.
    if (i % 3 == 0) {
      const auto p = kSmallPrimes[kSmallPrimes.size() - 1 - static_cast<std::size_t>(rng() % 40)];
      ASSERT_EQ(mp_mul_d(value.get(), i % 2 == 0 ? p : kSmallPrimes[rng() % kSmallPrimes.size()],
                         value.get()),
                MP_OKAY);
    }
    bool prime = false;
    ASSERT_EQ(IsProbablePrime(value, prime), STATUS_OK);
    ASSERT_EQ(prime, ReferenceIsPrime(value.get())) << i;
    primes += prime ? 1 : 0;
  }
  EXPECT_GT(primes, 20);  // the primes' side of the decision is met too
  // Each small prime itself, and its square.
  for (const auto p : kSmallPrimes) {
    mp_set_u32(value.get(), p);
    bool prime = false;
    ASSERT_EQ(IsProbablePrime(value, prime), STATUS_OK);
    EXPECT_TRUE(prime) << p;
    ASSERT_EQ(mp_mul_d(value.get(), p, value.get()), MP_OKAY);
    ASSERT_EQ(IsProbablePrime(value, prime), STATUS_OK);
    EXPECT_FALSE(prime) << p;
  }
}

}  // namespace
}  // namespace velt
