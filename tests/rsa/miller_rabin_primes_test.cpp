// Miller-Rabin on fixed-size limbs against LibTomMath's mp_prime_miller_rabin,
// base by base, on OpenSSL's primes of every covered width, products of two
// of them, and the largest primes below a whole number of limbs.
#include "rsa/miller_rabin.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "reference/bn_bridge.h"
#include "reference/miller_rabin_compare.h"
#include "rsa/prime.h"

namespace {

using velt_test::CompareAllBases;
using velt_test::CompareEightBases;
using velt_test::kWidths;
using velt_test::Width;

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

}  // namespace
