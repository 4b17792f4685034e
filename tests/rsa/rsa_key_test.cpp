// Key generation: the primes and exponents behind the key texts, and a
// failing system random source.
#include "rsa/rsa_key.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <atomic>
#include <string>
#include <vector>

#include "reference/bn_bridge.h"

namespace {

// A prime p with p - 1 divisible by 65537 is drawn again; any other is kept.
TEST(RSAKeyGeneration, UsablePrimesHavePMinusOnePrimeToE) {
  struct Case {
    std::vector<std::uint8_t> prime;
    bool usable;
  };
  const Case cases[] = {
      {{0xC0, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 0x03}, false},  // a prime = 1 mod 65537
      {{0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},   // 2^61 - 1
      {{0x01, 0x00, 0x03}, true},                                 // 65539
      {{0x02, 0x00, 0x03}, false},                                // 2 * 65537 + 1 = 131075
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velt::UsablePrime(c.prime.data(), c.prime.size()), c.usable);
  }
}

TEST(RSAKeyGeneration, PrimesAndExponentsFitTogether) {
  BN_CTX* ctx = BN_CTX_new();
  for (int index = 0; index <= 3; ++index) {
    velt::RSAKeyParts key;
    ASSERT_EQ(velt::RSAGenerateKey(index, velt::SystemRandom, key), STATUS_OK);
    const int prime_bits = 64 << index;
    auto p = velt_test::ToBn(key.p), q = velt_test::ToBn(key.q), n = velt_test::ToBn(key.n),
         d = velt_test::ToBn(key.d);
    velt_test::Bn e(BN_new()), t(BN_new()), p1(BN_new()), q1(BN_new()), g(BN_new()), lcm(BN_new()),
        r(BN_new());
    BN_set_word(e.get(), 65537);
    for (BIGNUM* prime : {p.get(), q.get()}) {
      EXPECT_EQ(BN_num_bits(prime), prime_bits);
      EXPECT_TRUE(BN_is_bit_set(prime, prime_bits - 2));
      EXPECT_EQ(BN_check_prime(prime, ctx, nullptr), 1);
      BN_sub(t.get(), prime, BN_value_one());
      EXPECT_NE(BN_mod_word(t.get(), 65537), 0u) << "65537 divides prime - 1";
    }
    BN_mul(t.get(), p.get(), q.get(), ctx);
    EXPECT_EQ(BN_cmp(t.get(), n.get()), 0);
    EXPECT_EQ(BN_num_bits(n.get()), 2 * prime_bits);
    // d * e = 1 modulo lcm(p - 1, q - 1), and d < lcm.
    BN_sub(p1.get(), p.get(), BN_value_one());
    BN_sub(q1.get(), q.get(), BN_value_one());
    BN_gcd(g.get(), p1.get(), q1.get(), ctx);
    BN_mul(t.get(), p1.get(), q1.get(), ctx);
    BN_div(lcm.get(), nullptr, t.get(), g.get(), ctx);
    BN_mod_mul(r.get(), d.get(), e.get(), lcm.get(), ctx);
    EXPECT_TRUE(BN_is_one(r.get())) << index;
    EXPECT_LT(BN_cmp(d.get(), lcm.get()), 0);
  }
  BN_CTX_free(ctx);
}

// Key generation with chosen primes: each draw hands out the next prime of
// its seed's list.
struct ChosenPrimes {
  std::vector<std::uint64_t> p, q;
  std::size_t p_drawn = 0, q_drawn = 0;
};
ChosenPrimes g_chosen;

CryptStatus ChosenDraw(const char* seed, std::int32_t length, velt::RandomSource,
                       std::uint8_t* prime) noexcept {
  const bool for_p = std::string(seed) == velt::kPrimeSeedP;
  auto& list = for_p ? g_chosen.p : g_chosen.q;
  auto& drawn = for_p ? g_chosen.p_drawn : g_chosen.q_drawn;
  if (length != 8 || drawn >= list.size()) return STATUS_INVALID_VALUE;
  for (int i = 0; i < 8; ++i) prime[i] = static_cast<std::uint8_t>(list[drawn] >> (56 - 8 * i));
  ++drawn;
  return STATUS_OK;
}

// A 64-bit value as an OpenSSL number (BN_set_word takes 32 bits on 32-bit targets).
velt_test::Bn Word64(std::uint64_t v) {
  unsigned char be[8];
  for (int i = 0; i < 8; ++i) be[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
  return velt_test::Bn(BN_bin2bn(be, 8, nullptr));
}

// A prime whose p - 1 is divisible by 65537 is drawn again, for p and for q,
// once or twice in a row; the key is made of the next ones.
TEST(RSAKeyGeneration, PrimeOneModEIsDrawnAgain) {
  constexpr std::uint64_t kOne1 = 0xC00000000002C003, kOne2 = 0xD00000000008D009;  // = 1 mod e
  constexpr std::uint64_t kP = 0xCF6D05584EF8AA39, kQ = 0xFEBFF20686734721;
  struct Case {
    std::vector<std::uint64_t> p, q;
  };
  const Case cases[] = {
      {{kOne1, kP}, {kQ}},
      {{kP}, {kOne2, kQ}},
      {{kOne1, kOne2, kP}, {kOne2, kOne1, kQ}},
  };
  BN_CTX* ctx = BN_CTX_new();
  for (const std::uint64_t v : {kOne1, kOne2, kP, kQ}) {  // the fixture itself
    const velt_test::Bn prime = Word64(v);
    EXPECT_EQ(BN_check_prime(prime.get(), ctx, nullptr), 1);
    EXPECT_EQ(BN_mod_word(prime.get(), 65537) == 1, v == kOne1 || v == kOne2);
  }
  for (const auto& c : cases) {
    g_chosen = {c.p, c.q};
    velt::RSAKeyParts key;
    ASSERT_EQ(velt::RSAGenerateKey(0, velt::SystemRandom, key, ChosenDraw), STATUS_OK);
    EXPECT_EQ(g_chosen.p_drawn, c.p.size());
    EXPECT_EQ(g_chosen.q_drawn, c.q.size());
    EXPECT_EQ(mp_get_u64(key.p.get()), kP);
    EXPECT_EQ(mp_get_u64(key.q.get()), kQ);
    // n = p q and e d = 1 mod lcm(p - 1, q - 1), by OpenSSL.
    auto n = velt_test::ToBn(key.n), d = velt_test::ToBn(key.d);
    velt_test::Bn p(BN_new()), q(BN_new()), t(BN_new()), g(BN_new()), lcm(BN_new());
    p = Word64(kP);
    q = Word64(kQ);
    BN_mul(t.get(), p.get(), q.get(), ctx);
    EXPECT_EQ(BN_cmp(t.get(), n.get()), 0);
    BN_sub_word(p.get(), 1);
    BN_sub_word(q.get(), 1);
    BN_gcd(g.get(), p.get(), q.get(), ctx);
    BN_mul(t.get(), p.get(), q.get(), ctx);
    BN_div(lcm.get(), nullptr, t.get(), g.get(), ctx);
    BN_mul_word(d.get(), 65537);
    BN_mod(t.get(), d.get(), lcm.get(), ctx);
    EXPECT_TRUE(BN_is_one(t.get()));
  }
  BN_CTX_free(ctx);
}

std::atomic<int> g_calls{0};
int g_fail_from = 0;

bool FailingSource(std::uint8_t* out, std::size_t size) noexcept {
  return ++g_calls < g_fail_from && velt::SystemRandom(out, size);
}

TEST(RSAKeyGeneration, FailingRandomSourceWritesNothing) {
  // The source fails at once, or at its second draw: at the latest the first
  // draw for q.
  for (int fail_from : {1, 2}) {
    std::vector<char> n(40, 'Z'), d(40, 'Z');
    g_calls = 0;
    g_fail_from = fail_from;
    EXPECT_EQ(velt::RSAMakeKey(0, FailingSource, n.data(), d.data()), STATUS_INVALID_VALUE)
        << fail_from;
    EXPECT_EQ(std::string(n.begin(), n.end()), std::string(40, 'Z'));
    EXPECT_EQ(std::string(d.begin(), d.end()), std::string(40, 'Z'));
  }
}

}  // namespace
