// The private exponent and the modulus computed on limbs without branches,
// against LibTomMath's least common multiple, inverse and product, on random
// odd values of every key size (prime or not), on values whose p - 1 and
// q - 1 share large factors, and on p = q.
#include "rsa/private_exponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "bignum/bigint.h"
#include "helpers/test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const mp_int* v, std::size_t size) {
  Bytes out(size);
  const std::size_t length = mp_ubin_size(v);
  std::size_t written = 0;
  EXPECT_EQ(mp_to_ubin(v, out.data() + size - length, length, &written), MP_OKAY);
  return out;
}

void Check(const Bytes& p, const Bytes& q) {
  const std::size_t size = p.size();
  velt::BigInt a, b, lcm, e, d, n;
  ASSERT_EQ(mp_from_ubin(a.get(), p.data(), size), MP_OKAY);
  ASSERT_EQ(mp_from_ubin(b.get(), q.data(), size), MP_OKAY);
  ASSERT_EQ(mp_mul(a.get(), b.get(), n.get()), MP_OKAY);
  ASSERT_EQ(mp_sub_d(a.get(), 1, a.get()), MP_OKAY);
  ASSERT_EQ(mp_sub_d(b.get(), 1, b.get()), MP_OKAY);
  ASSERT_EQ(mp_lcm(a.get(), b.get(), lcm.get()), MP_OKAY);
  mp_set_u32(e.get(), 65537);
  ASSERT_EQ(mp_invmod(e.get(), lcm.get(), d.get()), MP_OKAY);
  Bytes got_d(2 * size), got_n(2 * size);
  velt::PrivateExponent(p.data(), q.data(), size, got_d.data());
  velt::ModulusOf(p.data(), q.data(), size, got_n.data());
  EXPECT_EQ(got_d, BytesOf(d.get(), 2 * size)) << size << " bytes";
  EXPECT_EQ(got_n, BytesOf(n.get(), 2 * size)) << size << " bytes";
}

// An odd value of `size` bytes, top bits set, with value - 1 not divisible
// by 65537.
Bytes Odd(std::mt19937_64& rng, std::size_t size) {
  for (;;) {
    Bytes v(size);
    for (auto& x : v) x = static_cast<std::uint8_t>(rng());
    v[0] |= 0xC0;
    v[size - 1] |= 1;
    velt::BigInt value;
    EXPECT_EQ(mp_from_ubin(value.get(), v.data(), size), MP_OKAY);
    mp_digit r = 0;
    EXPECT_EQ(mp_mod_d(value.get(), 65537, &r), MP_OKAY);
    if (r != 1) return v;
  }
}

TEST(PrivateExponent, AgreesWithLibTomMath) {
  auto rng = velt_test::MakeRng(17);
  for (const std::size_t size : {8u, 16u, 24u, 32u, 64u, 128u, 256u}) {
    for (int i = 0; i < (size <= 64 ? 40 : 6); ++i) Check(Odd(rng, size), Odd(rng, size));
    const Bytes p = Odd(rng, size);
    Check(p, p);  // p = q: lambda = p - 1
  }
}

TEST(PrivateExponent, LargeCommonFactorOfPMinusOneAndQMinusOne) {
  auto rng = velt_test::MakeRng(18);
  for (const std::size_t size : {16u, 64u, 128u}) {
    for (int i = 0; i < 10; ++i) {
      // p - 1 = g x, q - 1 = g y with g even and up to half the width.
      velt::BigInt g, x, y, p, q;
      const Bytes gb = Odd(rng, size / 2 - i % 4), xb = Odd(rng, size / 2), yb = Odd(rng, size / 2);
      ASSERT_EQ(mp_from_ubin(g.get(), gb.data(), gb.size()), MP_OKAY);
      ASSERT_EQ(mp_mul_2d(g.get(), 1 + i, g.get()), MP_OKAY);
      ASSERT_EQ(mp_from_ubin(x.get(), xb.data(), xb.size()), MP_OKAY);
      ASSERT_EQ(mp_from_ubin(y.get(), yb.data(), yb.size()), MP_OKAY);
      ASSERT_EQ(mp_mul(g.get(), x.get(), p.get()), MP_OKAY);
      ASSERT_EQ(mp_mul(g.get(), y.get(), q.get()), MP_OKAY);
      ASSERT_EQ(mp_add_d(p.get(), 1, p.get()), MP_OKAY);
      ASSERT_EQ(mp_add_d(q.get(), 1, q.get()), MP_OKAY);
      const std::size_t bits =
          static_cast<std::size_t>(std::max(mp_count_bits(p.get()), mp_count_bits(q.get())));
      const std::size_t width = (bits + 63) / 64 * 8;
      mp_digit rp = 0, rq = 0;
      ASSERT_EQ(mp_mod_d(p.get(), 65537, &rp), MP_OKAY);
      ASSERT_EQ(mp_mod_d(q.get(), 65537, &rq), MP_OKAY);
      if (rp == 1 || rq == 1) continue;
      Check(BytesOf(p.get(), width), BytesOf(q.get(), width));
    }
  }
}

}  // namespace
