// The Montgomery engine against LibTomMath on random operands of every limb
// count, on every path the CPU has: products, squares, exponentiations with
// random and edge exponents, and the row kernels against each other.
#include "bignum/montgomery.h"
#include "bignum/montgomery_adx.h"

#include <gtest/gtest.h>
#include <tommath.h>

#include <string>
#include <vector>

#include "helpers/digits_twin.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"

namespace {

using velt::Limb;
using velt::Montgomery;
using velt::MontgomeryPath;
using Bytes = std::vector<std::uint8_t>;

// An owning mp_int for the oracle's side.
struct Mp {
  mp_int v;
  Mp() { EXPECT_EQ(mp_init(&v), MP_OKAY); }
  explicit Mp(const Bytes& be) : Mp() {
    EXPECT_EQ(mp_from_ubin(&v, be.data(), be.size()), MP_OKAY);
  }
  ~Mp() { mp_clear(&v); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  Bytes ToBytes(std::size_t size) const {
    Bytes out(size);
    std::size_t written = 0;
    const std::size_t length = mp_ubin_size(&v);
    EXPECT_LE(length, size);
    EXPECT_EQ(mp_to_ubin(&v, out.data() + size - length, length, &written), MP_OKAY);
    return out;
  }
};

// Every path of the engine's table that this CPU has.
std::vector<MontgomeryPath> Paths() {
  std::vector<MontgomeryPath> paths;
  for (const auto& row : velt::PathTable(MontgomeryPath{})) {
    if (velt::Available(row.path)) paths.push_back(row.path);
  }
  return paths;
}

std::string PathName(MontgomeryPath path) {
  return velt::PathName(path);
}

Bytes RandomBytes(std::mt19937_64& rng, std::size_t size) {
  Bytes b(size);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// An odd modulus of `size` bytes: full length, or with zero leading bytes.
Bytes RandomModulus(std::mt19937_64& rng, std::size_t size, std::size_t zero_bytes) {
  Bytes m = RandomBytes(rng, size);
  for (std::size_t i = 0; i < zero_bytes; ++i) m[i] = 0;
  m[zero_bytes] |= 0x80;
  m.back() |= 1;
  return m;
}

// A value below the modulus (the modulus itself when `size` bytes are random
// and above it: reduced by the oracle).
Bytes Below(std::mt19937_64& rng, const Bytes& m) {
  Mp a(RandomBytes(rng, m.size())), n(m);
  EXPECT_EQ(mp_mod(&a.v, &n.v, &a.v), MP_OKAY);
  return a.ToBytes(m.size());
}

struct Engine {
  Montgomery mont;
  std::size_t size;
  Engine(const Bytes& m, MontgomeryPath path) : size(m.size()) {
    EXPECT_TRUE(velt::MontgomerySetup(mont, m.data(), m.size(), path));
  }
  std::vector<Limb> Limbs(const Bytes& be) const {
    std::vector<Limb> l(mont.n);
    velt::LimbsFromBytes(l.data(), mont.n, be.data(), be.size());
    return l;
  }
  Bytes ToBytes(const std::vector<Limb>& l) const {
    Bytes out(size);
    velt::LimbsToBytes(out.data(), size, l.data());
    return out;
  }
  Bytes Power(const Bytes& base, const Bytes& exponent) const {
    std::vector<Limb> r(mont.n), scratch(velt::ModularPowerScratch(mont.n));
    const auto b = Limbs(base);
    velt::ModularPower(mont, r.data(), b.data(), exponent.data(), exponent.size(), scratch.data());
    return ToBytes(r);
  }
};

Bytes Expected(const Bytes& base, const Bytes& exponent, const Bytes& m) {
  Mp b(base), e(exponent), n(m), r;
  EXPECT_EQ(mp_exptmod(&b.v, &e.v, &n.v, &r.v), MP_OKAY);
  return r.ToBytes(m.size());
}

// Every size of modulus the RSA texts give (16 to 512 bytes in steps of 16)
// and the sizes between, whole limbs each.
std::vector<std::size_t> ModulusSizes() {
  std::vector<std::size_t> sizes;
  for (std::size_t n = 2; n <= velt::kMontgomeryMaxLimbs; ++n) {
    if (n * velt::kLimbBytes >= 16) sizes.push_back(n * velt::kLimbBytes);
  }
  return sizes;
}

class MontgomeryPaths : public testing::TestWithParam<MontgomeryPath> {};

TEST_P(MontgomeryPaths, ProductsAndSquaresAgreeWithLibTomMath) {
  auto rng = velt_test::MakeRng(1);
  {
    const MontgomeryPath path = GetParam();
    for (const std::size_t size : ModulusSizes()) {
      SCOPED_TRACE(testing::Message() << PathName(path) << " " << size << " bytes");
      const Bytes m = RandomModulus(rng, size, size % 3 == 0 ? 1 : 0);
      const Engine engine(m, path);
      // a b / R mod m: with R^-1 from the oracle.
      Mp n(m), r_inverse, r;
      ASSERT_EQ(mp_2expt(&r.v, static_cast<int>(velt::kLimbBits * engine.mont.n)), MP_OKAY);
      ASSERT_EQ(mp_invmod(&r.v, &n.v, &r_inverse.v), MP_OKAY);
      for (int trial = 0; trial < 4; ++trial) {
        const Bytes a = trial == 0 ? m : RandomBytes(rng, size);  // a below R
        const Bytes b = trial == 1 ? Bytes(size, 0) : Below(rng, m);
        const auto la = engine.Limbs(a), lb = engine.Limbs(b);
        std::vector<Limb> product(engine.mont.n), square(engine.mont.n);
        std::vector<Limb> t(velt::MontgomeryProductScratch(engine.mont.n));
        velt::MontgomeryMultiply(engine.mont, product.data(), la.data(), lb.data(), t.data());
        velt::MontgomerySquare(engine.mont, square.data(), lb.data(), t.data());
        Mp x(a), y(b), expected_product, expected_square;
        ASSERT_EQ(mp_mul(&x.v, &y.v, &expected_product.v), MP_OKAY);
        ASSERT_EQ(mp_mulmod(&expected_product.v, &r_inverse.v, &n.v, &expected_product.v), MP_OKAY);
        ASSERT_EQ(mp_sqr(&y.v, &expected_square.v), MP_OKAY);
        ASSERT_EQ(mp_mulmod(&expected_square.v, &r_inverse.v, &n.v, &expected_square.v), MP_OKAY);
        EXPECT_EQ(engine.ToBytes(product), expected_product.ToBytes(size));
        EXPECT_EQ(engine.ToBytes(square), expected_square.ToBytes(size));
      }
    }
  }
}

TEST_P(MontgomeryPaths, PowersAgreeWithLibTomMath) {
  auto rng = velt_test::MakeRng(2);
  {
    const MontgomeryPath path = GetParam();
    for (const std::size_t size : ModulusSizes()) {
      SCOPED_TRACE(testing::Message() << PathName(path) << " " << size << " bytes");
      const Bytes m = RandomModulus(rng, size, size % 5 == 0 ? 2 : 0);
      const Engine engine(m, path);
      Bytes m_minus_one = m;
      m_minus_one.back() ^= 1;
      const Bytes exponents[] = {
          RandomBytes(rng, size),            // as long as d
          RandomBytes(rng, 1 + rng() % 24),  // short
          Bytes{0x00},                       // gives 1
          Bytes(3, 0x00),                    // zero, longer
          Bytes{0x01},                       //
          Bytes(size + 9, 0xFF),             // all ones, longer than the modulus
      };
      const Bytes bases[] = {Below(rng, m), m_minus_one, m, Bytes(size, 0)};
      for (std::size_t e = 0; e < std::size(exponents); ++e) {
        const Bytes& base = bases[e % std::size(bases)];
        SCOPED_TRACE(testing::Message() << "exponent " << e);
        EXPECT_EQ(engine.Power(base, exponents[e]), Expected(base, exponents[e], m));
      }
      // The public exponent's own routine.
      const Bytes base = Below(rng, m);
      std::vector<Limb> r(engine.mont.n);
      std::vector<Limb> scratch(velt::MontgomeryProductScratch(engine.mont.n) + engine.mont.n);
      const auto b = engine.Limbs(base);
      velt::PowerF4(engine.mont, r.data(), b.data(), scratch.data());
      EXPECT_EQ(engine.ToBytes(r), Expected(base, Bytes{0x01, 0x00, 0x01}, m));
    }
  }
}

// Squares and products whose every limb sum carries: the modulus all ones,
// operands all ones but a bit or with limbs of all ones and zeros in turn,
// at every limb count.
TEST_P(MontgomeryPaths, SquaresOfCarryingValuesAgreeWithLibTomMath) {
  const MontgomeryPath path = GetParam();
  for (const std::size_t size : ModulusSizes()) {
    SCOPED_TRACE(testing::Message() << PathName(path) << " " << size << " bytes");
    const Bytes m(size, 0xFF);
    const Engine engine(m, path);
    Mp n(m), r_inverse, r;
    ASSERT_EQ(mp_2expt(&r.v, static_cast<int>(velt::kLimbBits * engine.mont.n)), MP_OKAY);
    ASSERT_EQ(mp_invmod(&r.v, &n.v, &r_inverse.v), MP_OKAY);
    Bytes below = m, stripes = m, high = Bytes(size, 0);
    below.back() = 0xFE;
    for (std::size_t i = 0; i < size; ++i) {
      if ((i / velt::kLimbBytes) % 2 == 1) stripes[i] = 0;
    }
    stripes.back() = 0xFE;
    for (std::size_t i = 0; i < size / 2; ++i) high[i] = 0xFF;
    for (const Bytes& a : {below, stripes, high}) {
      const auto la = engine.Limbs(a);
      std::vector<Limb> square(engine.mont.n), product(engine.mont.n);
      std::vector<Limb> t(velt::MontgomeryProductScratch(engine.mont.n));
      velt::MontgomerySquare(engine.mont, square.data(), la.data(), t.data());
      velt::MontgomeryMultiply(engine.mont, product.data(), la.data(), la.data(), t.data());
      Mp x(a), expected;
      ASSERT_EQ(mp_sqr(&x.v, &expected.v), MP_OKAY);
      ASSERT_EQ(mp_mulmod(&expected.v, &r_inverse.v, &n.v, &expected.v), MP_OKAY);
      EXPECT_EQ(engine.ToBytes(square), expected.ToBytes(size));
      EXPECT_EQ(engine.ToBytes(product), expected.ToBytes(size));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, MontgomeryPaths, testing::ValuesIn(Paths()),
                         [](const auto& path_info) { return PathName(path_info.param); });

TEST(Montgomery, ComparisonWithTheModulus) {
  auto rng = velt_test::MakeRng(3);
  const Bytes m = RandomModulus(rng, 64, 0);
  const Engine engine(m, MontgomeryPath::kPortable);
  Mp n(m), a, b;
  ASSERT_EQ(mp_add_d(&n.v, 1, &a.v), MP_OKAY);
  ASSERT_EQ(mp_sub_d(&n.v, 1, &b.v), MP_OKAY);
  const Bytes above = a.ToBytes(m.size()), below = b.ToBytes(m.size());
  EXPECT_EQ(velt::GreaterThanModulus(engine.mont, engine.Limbs(m).data()), 0u);
  EXPECT_EQ(velt::GreaterThanModulus(engine.mont, engine.Limbs(below).data()), 0u);
  EXPECT_EQ(velt::GreaterThanModulus(engine.mont, engine.Limbs(above).data()), ~Limb{0});
}

TEST(Montgomery, SetupRefusesEvenModuliAndWrongSizes) {
  Montgomery mont;
  const Bytes even(32, 0x82), odd(32, 0x81);
  EXPECT_FALSE(velt::MontgomerySetup(mont, even.data(), even.size()));
  EXPECT_FALSE(velt::MontgomerySetup(mont, odd.data(), 0));
  const Bytes wide(velt::kMontgomeryMaxBytes + 1, 0x81);
  EXPECT_FALSE(velt::MontgomerySetup(mont, wide.data(), wide.size()));
  EXPECT_TRUE(velt::MontgomerySetup(mont, odd.data(), odd.size()));
}

// The limbs of a number (zeros above) as big-endian bytes, for the oracle.
Bytes LimbBytes(const Limb* limbs, std::size_t n) {
  Bytes out(n * velt::kLimbBytes);
  velt::LimbsToBytes(out.data(), out.size(), limbs);
  return out;
}

// 2^bits mod m, as `size` bytes.
Bytes PowerOfTwoModulo(int bits, const Bytes& m, std::size_t size) {
  Mp r, n(m);
  EXPECT_EQ(mp_2expt(&r.v, bits), MP_OKAY);
  EXPECT_EQ(mp_mod(&r.v, &n.v, &r.v), MP_OKAY);
  return r.ToBytes(size);
}

// R mod m and R^2 mod m from both setups (the division for public moduli,
// the square chain for secret ones) on random odd moduli of every length,
// and on the moduli whose division takes the rare turns: 2^(b-1) + 1 (a
// quotient digit one too large, whose multiple goes back), all ones, 1, a
// top limb of 1 (the widest shift), and a top limb of 0 (a divisor of fewer
// limbs than R and R^2 have).
TEST(MontgomerySetup, PowersOfTwoAgreeWithLibTomMath) {
  auto rng = velt_test::MakeRng(5);
  velt_test::ForEachPath<MontgomeryPath>([&](MontgomeryPath path) {
    for (std::size_t size = 1; size <= velt::kMontgomeryMaxBytes; ++size) {
      std::vector<Bytes> moduli = {RandomBytes(rng, size)};
      moduli[0][0] |= static_cast<std::uint8_t>(1 + rng() % 255);  // its length is `size`
      Bytes top_and_one(size, 0), ones(size, 0xFF), unit(size, 0);
      top_and_one[0] = 0x80;
      top_and_one.back() |= 1;
      unit.back() = 1;
      moduli.push_back(top_and_one);
      moduli.push_back(ones);
      if (size % 16 == 1) moduli.push_back(unit);
      if (size % 8 == 1 && size > 1) {  // a top limb of 1 over random limbs
        Bytes low = RandomBytes(rng, size);
        low[0] = 1;
        low.back() |= 1;
        moduli.push_back(low);
      }
      if (size % 8 == 3 && size > 24) {  // the top limb's three bytes zero
        Bytes short_top = RandomBytes(rng, size);
        short_top[0] = short_top[1] = short_top[2] = 0;
        short_top[3] |= 0x80;
        moduli.push_back(short_top);
      }
      for (std::size_t i = 0; i < moduli.size(); ++i) {
        moduli[i].back() |= 1;
        SCOPED_TRACE(testing::Message() << size << " bytes, modulus " << i);
        Montgomery pub, secret;
        for (Montgomery* mont : {&pub, &secret}) {  // what a set-up leaves unwritten shows
          std::fill(std::begin(mont->one), std::end(mont->one), ~Limb{0});
          std::fill(std::begin(mont->rr), std::end(mont->rr), ~Limb{0});
        }
        ASSERT_TRUE(velt::MontgomerySetup(pub, moduli[i].data(), size, path));
        ASSERT_TRUE(velt::MontgomerySetupSecret(secret, moduli[i].data(), size, path));
        const std::size_t n = pub.n;
        const int w = static_cast<int>(velt::kLimbBits * n);
        const std::size_t bytes = n * velt::kLimbBytes;
        const Bytes r = PowerOfTwoModulo(w, moduli[i], bytes);
        const Bytes rr = PowerOfTwoModulo(2 * w, moduli[i], bytes);
        EXPECT_EQ(LimbBytes(pub.one, n), r);
        EXPECT_EQ(LimbBytes(pub.rr, n), rr);
        EXPECT_EQ(LimbBytes(secret.one, n), r);
        EXPECT_EQ(LimbBytes(secret.rr, n), rr);
        EXPECT_EQ(pub.m_inverse, secret.m_inverse);
      }
    }
  });
}

// The long division on its own, against LibTomMath, with dividends that
// reach the turns a power of two as dividend seldom does: a window whose top
// limb equals the divisor's (the digit estimate is the largest limb), one
// whose estimate passes the two-limb test but is one too large (v goes
// back), and random ones of every length up to the widest.
TEST(MontgomerySetup, LongDivisionAgreesWithLibTomMath) {
  auto rng = velt_test::MakeRng(6);
  const Limb kTop = Limb{1} << (velt::kLimbBits - 1);
  velt_test::ForEachPath<MontgomeryPath>([&](MontgomeryPath path) {
    for (std::size_t k : {std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{17},
                          velt::kMontgomeryMaxLimbs}) {
      for (int c = 0; c < 24; ++c) {
        std::vector<Limb> m(k), u;
        for (auto& x : m) x = static_cast<Limb>(rng());
        if (c == 0) {
          // q (v's top two limbs) B^(k-2) exactly, and nothing below: with
          // nonzero low limbs of v, q is one too large.
          std::fill(m.begin(), m.end(), Limb{1});
          m[k - 1] = kTop;
          m[k - 2] = 0;
          u.assign(k + 1, 0);
          u[k] = 1;  // B^k = 2 (v's top part) with q = 2
        } else if (c == 1 || c == 2) {
          // (v - 1) B + x: the second window's top limb is v's; all ones
          // as well.
          if (c == 2) std::fill(m.begin(), m.end(), ~Limb{0});
          m[k - 1] |= kTop;
          m[0] |= 1;
          u.assign(k + 1, 0);
          u[0] = static_cast<Limb>(rng());
          for (std::size_t i = 0; i < k; ++i) u[i + 1] = m[i];
          u[1] -= 1;
        } else {
          if (c % 3 == 0) m[k - 1] >>= rng() % velt::kLimbBits;  // every shift
          if (m[k - 1] == 0) m[k - 1] = 1;
          u.resize(k + rng() % (2 * velt::kMontgomeryMaxLimbs + 2 - k));
          for (auto& x : u) x = static_cast<Limb>(rng());
        }
        SCOPED_TRACE(testing::Message() << k << " limbs, case " << c);
        std::vector<Limb> r(k);
        ASSERT_TRUE(velt::RemainderLimbs(r.data(), u.data(), u.size(), m.data(), k, path));
        Mp a(LimbBytes(u.data(), u.size())), d(LimbBytes(m.data(), k)), expected;
        ASSERT_EQ(mp_mod(&a.v, &d.v, &expected.v), MP_OKAY);
        EXPECT_EQ(LimbBytes(r.data(), k), expected.ToBytes(k * velt::kLimbBytes));
      }
    }
  });
  // Shapes it refuses.
  Limb r[2], u[3] = {1, 2, 3}, m[2] = {1, 0};
  EXPECT_FALSE(velt::RemainderLimbs(r, u, 3, m, 2));  // top limb zero
  EXPECT_FALSE(velt::RemainderLimbs(r, u, 3, u, 1));  // one limb
  EXPECT_FALSE(velt::RemainderLimbs(r, u, 1, u, 2));  // dividend shorter
}

#if defined(__x86_64__) && !defined(VELT_LIMB32)
TEST(Montgomery, AdxRowsAgreeWithPortableRows) {
  if (!velt::Available(MontgomeryPath::kAdx)) GTEST_SKIP() << "no BMI2 and ADX";
  auto rng = velt_test::MakeRng(4);
  for (std::size_t n = 1; n <= velt::kMontgomeryMaxLimbs; ++n) {
    for (int trial = 0; trial < 8; ++trial) {
      // All ones in some rows: every carry runs the whole length.
      const bool ones = trial < 2;
      std::vector<Limb> t(n), b(n);
      for (auto& x : t) x = ones ? ~Limb{0} : rng();
      for (auto& x : b) x = ones ? ~Limb{0} : rng();
      const Limb a = ones ? ~Limb{0} : rng();
      std::vector<Limb> t2 = t;
      const Limb c1 = velt::PortableRow(t.data(), b.data(), n, a);
      const Limb c2 = velt::AdxRow(t2.data(), b.data(), n, a);
      EXPECT_EQ(c1, c2) << n;
      EXPECT_EQ(t, t2) << n;
    }
  }
}
#endif

}  // namespace

#if VELT_DIGITS
// The portable twin of the IFMA kernels, through the same drivers, against
// LibTomMath at every limb count: it is what the constant-time checks run in
// the vector code's place, so its results must be the engine's.
TEST(Montgomery, DigitTwinPowersAgreeWithLibTomMath) {
  auto rng = velt_test::MakeRng(3);
  for (const std::size_t size : ModulusSizes()) {
    SCOPED_TRACE(testing::Message() << size << " bytes");
    const Bytes m = RandomModulus(rng, size, size % 7 == 0 ? 3 : 0);
    Engine engine(m, MontgomeryPath::kPortable);
    velt::digits::Setup(engine.mont);
    const std::size_t n = engine.mont.n;
    Bytes m_minus_one = m;
    m_minus_one.back() ^= 1;
    const Bytes exponents[] = {
        RandomBytes(rng, size),
        RandomBytes(rng, 1 + rng() % 24),
        Bytes{0x00},
        Bytes(3, 0x00),
        Bytes{0x01},
        Bytes(size + 9, 0xFF),
    };
    const Bytes bases[] = {Below(rng, m), m_minus_one, m, Bytes(size, 0)};
    std::vector<Limb> r(n), scratch(velt::ModularPowerScratch(n));
    for (std::size_t e = 0; e < std::size(exponents); ++e) {
      SCOPED_TRACE(testing::Message() << "exponent " << e);
      const Bytes& base = bases[e % std::size(bases)];
      const auto b = engine.Limbs(base);
      velt::digits::Power(velt::twin::kPortableKernels, engine.mont, r.data(), b.data(),
                          exponents[e].data(), exponents[e].size(), scratch.data());
      EXPECT_EQ(engine.ToBytes(r), Expected(base, exponents[e], m));
    }
    for (const Bytes& base : {Below(rng, m), m}) {
      const auto b = engine.Limbs(base);
      velt::digits::PowerF4(velt::twin::kPortableKernels, engine.mont, r.data(), b.data());
      EXPECT_EQ(engine.ToBytes(r), Expected(base, Bytes{0x01, 0x00, 0x01}, m));
    }
    // A modulus with a square factor, 9t, and the base 3t, whose square is
    // 0 mod 9t: the products come to the modulus itself, which the results
    // bring down to 0.
    Bytes t = RandomBytes(rng, size);
    t[0] = static_cast<std::uint8_t>(0x10 | (t[0] & 0x07));
    t.back() |= 1;
    Mp tt(t), nine_t, three_t;
    ASSERT_EQ(mp_mul_d(&tt.v, 9, &nine_t.v), MP_OKAY);
    ASSERT_EQ(mp_mul_d(&tt.v, 3, &three_t.v), MP_OKAY);
    Engine square_factor(nine_t.ToBytes(size), MontgomeryPath::kPortable);
    velt::digits::Setup(square_factor.mont);
    const auto b = square_factor.Limbs(three_t.ToBytes(size));
    velt::digits::Power(velt::twin::kPortableKernels, square_factor.mont, r.data(), b.data(),
                        exponents[0].data(), exponents[0].size(), scratch.data());
    EXPECT_EQ(square_factor.ToBytes(r), Bytes(size, 0));
    velt::digits::PowerF4(velt::twin::kPortableKernels, square_factor.mont, r.data(), b.data());
    EXPECT_EQ(square_factor.ToBytes(r), Bytes(size, 0));
  }
}

// Limbs to digits and back, at every limb count, with the top bits set.
TEST(Montgomery, DigitsRoundTrip) {
  auto rng = velt_test::MakeRng(4);
  for (std::size_t n = 1; n <= velt::kMontgomeryMaxLimbs; ++n) {
    std::vector<Limb> x(n), back(n);
    for (auto& l : x) l = rng();
    x[n - 1] |= Limb{1} << 63;
    const std::size_t k = 4 * velt::digits::Quads(n);
    std::vector<std::uint64_t> d(k);
    velt::digits::ToDigits(d.data(), k, x.data(), n);
    for (const auto digit : d) EXPECT_LE(digit, velt::digits::kMask);
    velt::digits::FromDigits(back.data(), n, d.data(), k);
    EXPECT_EQ(back, x) << n << " limbs";
  }
}
#endif
