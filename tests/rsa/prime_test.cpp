// The probable-prime test and the random prime draw.
#include "rsa/prime.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <atomic>

#include "helpers/test_util.h"
#include "reference/bn_bridge.h"

namespace {

bool Decide(velt::BigInt& value) {
  bool prime = false;
  EXPECT_EQ(velt::IsProbablePrime(value, prime), STATUS_OK);
  return prime;
}

TEST(ProbablePrime, SmallPrimeTable) {
  EXPECT_EQ(velt::kSmallPrimes.front(), 2);
  EXPECT_EQ(velt::kSmallPrimes[1], 3);
  EXPECT_EQ(velt::kSmallPrimes.back(), 1619);
  BN_CTX* ctx = BN_CTX_new();
  velt_test::Bn p(BN_new());
  for (std::uint16_t prime : velt::kSmallPrimes) {
    BN_set_word(p.get(), prime);
    EXPECT_EQ(BN_check_prime(p.get(), ctx, nullptr), 1) << prime;
  }
  BN_CTX_free(ctx);
}

TEST(ProbablePrime, KnownPrimesAndComposites) {
  struct Case {
    const char* decimal;
    bool prime;
    const char* why;
  };
  const Case cases[] = {
      {"0", false, "zero"},
      {"1", false, "one"},
      {"2", true, "in the table"},
      {"4", false, "even"},
      {"1619", true, "last of the table"},
      {"1620", false, "below the table's end, not in it"},
      {"1621", true, "first prime past the table: Miller-Rabin decides"},
      {"2621161", false, "1619^2: trial division"},
      {"2627641", false, "1621^2: Miller-Rabin"},
      {"5489641", false, "1657 * 3313: strong pseudoprime to base 2, caught by base 3"},
      {"9863461", false, "2221 * 4441: strong pseudoprime to bases 2 and 5, caught by 3"},
      {"2305843009213693951", true, "2^61 - 1"},
      {"18446744073709551557", true, "largest prime below 2^64"},
      {"170141183460469231731687303715884105727", true, "2^127 - 1"},
      {"340282366920938463463374607431768211457", false, "2^128 + 1, factors above 1619"},
      // Strong pseudoprimes to all eight bases, with every factor above 1619:
      // the eight bases alone declare them prime.
      {"341550071728321", true, "10670053 * 32010157"},
      {"3825123056546413051", true, "149491 * 747451 * 34233211"},
      // A strong pseudoprime to the bases 2 to 17 that base 19 shows
      // composite: seven bases would call it prime.
      {"30020830945551001", false, "122517001 * 245034001: only base 19 catches it"},
  };
  for (const auto& c : cases) {
    velt::BigInt value;
    velt_test::SetFromDecimal(value, c.decimal);
    EXPECT_EQ(Decide(value), c.prime) << c.decimal << ": " << c.why;
  }
}

TEST(ProbablePrime, AgreesWithOpenSSL) {
  BN_CTX* ctx = BN_CTX_new();
  velt_test::Bn n(BN_new()), p(BN_new()), q(BN_new());
  int primes = 0;
  for (int round = 0; round < 3000; ++round) {
    BN_rand(n.get(), 80, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    velt::BigInt value;
    velt_test::SetFromBn(value, n.get());
    const bool expected = BN_check_prime(n.get(), ctx, nullptr) == 1;
    primes += expected;
    ASSERT_EQ(Decide(value), expected) << velt_test::BnToHex(n.get());
  }
  EXPECT_GT(primes, 50);
  // Primes of several sizes, and products of two of them.
  for (int bits : {64, 256, 1024}) {
    BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr);
    BN_generate_prime_ex(q.get(), bits, 0, nullptr, nullptr, nullptr);
    BN_mul(n.get(), p.get(), q.get(), ctx);
    velt::BigInt prime, composite;
    velt_test::SetFromBn(prime, p.get());
    velt_test::SetFromBn(composite, n.get());
    EXPECT_TRUE(Decide(prime)) << bits;
    EXPECT_FALSE(Decide(composite)) << bits;
  }
  BN_CTX_free(ctx);
}

std::atomic<int> g_source_calls{0};
int g_fail_from = 0;  // the call, counted from 1, from which the source fails

bool CountingSource(std::uint8_t* out, std::size_t size) noexcept {
  const int call = ++g_source_calls;
  if (g_fail_from != 0 && call >= g_fail_from) return false;
  return velt::SystemRandom(out, size);
}

TEST(RandomPrime, DrawsPrimesOfExactlyTheLengthAskedFor) {
  BN_CTX* ctx = BN_CTX_new();
  for (int length : {2, 3, 8, 64}) {
    g_source_calls = 0;
    g_fail_from = 0;
    velt::BigInt prime;
    ASSERT_EQ(velt::RandomPrime("seed", length, CountingSource, prime), STATUS_OK);
    const auto bn = velt_test::ToBn(prime);
    EXPECT_EQ(BN_num_bits(bn.get()), 8 * length);
    EXPECT_TRUE(BN_is_bit_set(bn.get(), 8 * length - 2)) << "second bit from the top";
    EXPECT_TRUE(BN_is_odd(bn.get()));
    EXPECT_EQ(BN_check_prime(bn.get(), ctx, nullptr), 1);
    EXPECT_GE(g_source_calls.load(), 1);
  }
  BN_CTX_free(ctx);
}

TEST(RandomPrime, RefusesLengthsAndAFailingSource) {
  velt::BigInt prime;
  for (int length : {-1, 0, 1, 513}) {
    EXPECT_EQ(velt::RandomPrime("seed", length, velt::SystemRandom, prime), STATUS_BAD_SIZE);
  }
  g_source_calls = 0;
  g_fail_from = 1;
  EXPECT_EQ(velt::RandomPrime("seed", 64, CountingSource, prime), STATUS_INVALID_VALUE);
  // Fresh bytes are drawn for every candidate, so a source that gives out
  g_source_calls = 0;
  g_fail_from = 4;
  // after a few draws stops the search (unless one of the first three
  // 4096-bit candidates happens to be prime).
  const int status = velt::RandomPrime("seed", 512, CountingSource, prime);
  EXPECT_TRUE((status == STATUS_INVALID_VALUE && g_source_calls == 4) ||
              (status == STATUS_OK && g_source_calls < 4))
      << status << " after " << g_source_calls << " draws";
  g_fail_from = 0;
}

}  // namespace
