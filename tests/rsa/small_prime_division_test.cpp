// The sieve's own answer, DivisibleBySmallPrime, against one division per
// small prime: values with exactly one small prime factor, for every small
// prime (the first and last of each run of primes that the sieve divides by
// at once among them), and random values, at sizes with and without a short
// first piece.
#include <gtest/gtest.h>
#include <tommath.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "rsa/prime.h"

namespace velt {
namespace {

std::vector<std::uint8_t> Bytes(const mp_int* a) {
  std::vector<std::uint8_t> out(mp_ubin_size(a));
  std::size_t written = 0;
  EXPECT_EQ(mp_to_ubin(a, out.data(), out.size(), &written), MP_OKAY);
  out.resize(written);
  return out;
}

// One remainder per small prime.
bool DividedByOne(const mp_int* a) {
  for (const auto p : kSmallPrimes) {
    mp_digit r = 0;
    EXPECT_EQ(mp_mod_d(a, p, &r), MP_OKAY);
    if (r == 0) return true;
  }
  return false;
}

// A random odd value of `bytes` bytes that no small prime divides.
void CoprimeValue(mp_int* a, std::size_t bytes, std::mt19937_64& rng) {
  std::vector<std::uint8_t> raw(bytes);
  for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
  raw[0] |= 0x80;
  raw.back() |= 1;
  ASSERT_EQ(mp_from_ubin(a, raw.data(), raw.size()), MP_OKAY);
  while (DividedByOne(a)) ASSERT_EQ(mp_add_d(a, 2, a), MP_OKAY);
}

TEST(SmallPrimeDivision, AgreesWithOneDivisionPerPrime) {
  auto rng = velt_test::MakeRng(130);
  mp_int c, v;
  ASSERT_EQ(mp_init_multi(&c, &v, nullptr), MP_OKAY);
  for (const std::size_t bytes : {5u, 16u, 63u, 128u}) {
    CoprimeValue(&c, bytes, rng);
    {
      const auto be = Bytes(&c);
      EXPECT_FALSE(DivisibleBySmallPrime(be.data(), be.size())) << bytes << " bytes, no factor";
    }
    for (const auto p : kSmallPrimes) {
      ASSERT_EQ(mp_mul_d(&c, p, &v), MP_OKAY);
      const auto be = Bytes(&v);
      ASSERT_TRUE(DividedByOne(&v));
      EXPECT_TRUE(DivisibleBySmallPrime(be.data(), be.size()))
          << bytes << " bytes times " << p << ", its one small factor";
    }
  }
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> raw(1 + rng() % 40);
    for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
    raw[0] |= 1;
    ASSERT_EQ(mp_from_ubin(&v, raw.data(), raw.size()), MP_OKAY);
    EXPECT_EQ(DivisibleBySmallPrime(raw.data(), raw.size()), DividedByOne(&v))
        << velt_test::ToHex(raw.data(), raw.size());
  }
  mp_clear_multi(&c, &v, nullptr);
}

}  // namespace
}  // namespace velt
