// The lane exponentiations against the one-block engine (ModularPower and
// PowerF4) and LibTomMath: every lane path this CPU has at each width and
// every count of bases it takes, and whole batches of 1 to 8 bases, which
// the lane choice splits into groups with a remainder.
#include "bignum/montgomery_lanes.h"

#include <gtest/gtest.h>
#include <tommath.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/paths.h"
#include "helpers/test_util.h"

namespace {

using velt::LaneBatch;
using velt::LanePath;
using velt::Limb;
using Bytes = std::vector<std::uint8_t>;
using Number = std::vector<Limb>;

Bytes RandomBytes(std::mt19937_64& rng, std::size_t size) {
  Bytes b(size);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// LibTomMath's base^exponent mod m, at the modulus's length.
Bytes Oracle(const Bytes& base, const Bytes& exponent, const Bytes& m) {
  mp_int b, e, n, r;
  EXPECT_EQ(mp_init_multi(&b, &e, &n, &r, nullptr), MP_OKAY);
  EXPECT_EQ(mp_from_ubin(&b, base.data(), base.size()), MP_OKAY);
  EXPECT_EQ(mp_from_ubin(&e, exponent.data(), exponent.size()), MP_OKAY);
  EXPECT_EQ(mp_from_ubin(&n, m.data(), m.size()), MP_OKAY);
  EXPECT_EQ(mp_exptmod(&b, &e, &n, &r), MP_OKAY);
  Bytes out(m.size());
  const std::size_t length = mp_ubin_size(&r);
  std::size_t written = 0;
  EXPECT_EQ(mp_to_ubin(&r, out.data() + m.size() - length, length, &written), MP_OKAY);
  mp_clear_multi(&b, &e, &n, &r, nullptr);
  return out;
}

// One modulus with the engine's context and the lanes' beside it.
struct Modulus {
  Bytes m;
  velt::Montgomery mont;
  velt::MontgomeryLanes lanes;
  std::vector<std::uint8_t> scratch;

  Modulus(const Bytes& modulus, LanePath path) : m(modulus) {
    EXPECT_TRUE(velt::MontgomerySetup(mont, m.data(), m.size()));
    EXPECT_TRUE(velt::MontgomeryLanesSetup(lanes, mont, path));
    scratch.resize(velt::PowerLanesScratchBytes(lanes, true));
  }
  Number Limbs(const Bytes& be) const {
    Number l(mont.n);
    velt::LimbsFromBytes(l.data(), mont.n, be.data(), be.size());
    return l;
  }
  Bytes ToBytes(const Number& l) const {
    Bytes out(m.size());
    velt::LimbsToBytes(out.data(), m.size(), l.data());
    return out;
  }
  // The one-block engine's answer; `exponent` empty and `f4` set: 65537.
  Number Single(const Number& base, const Bytes* exponent) const {
    Number r(mont.n), work(velt::ModularPowerScratch(mont.n));
    if (exponent == nullptr) {
      velt::PowerF4(mont, r.data(), base.data(), work.data());
    } else {
      velt::ModularPower(mont, r.data(), base.data(), exponent->data(), exponent->size(),
                         work.data());
    }
    return r;
  }
};

// Bases that reach the edges: m itself (gives 0), 0, m - 1, values below m
// and values above m below R.
std::vector<Bytes> Bases(std::mt19937_64& rng, const Bytes& m, std::size_t count) {
  std::vector<Bytes> bases;
  Bytes m_minus_one = m;
  if (!m_minus_one.empty()) m_minus_one.back() ^= 1;  // (GCC cannot see that m is never empty)
  for (std::size_t i = 0; i < count; ++i) {
    switch ((i + rng() % 2) % 5) {
      case 0:
        bases.push_back(m);
        break;
      case 1:
        bases.push_back(Bytes(m.size(), 0));
        break;
      case 2:
        bases.push_back(m_minus_one);
        break;
      case 3: {
        Bytes b = RandomBytes(rng, m.size());
        b[0] = 0;
        bases.push_back(b);
        break;
      }
      default:
        bases.push_back(Bytes(m.size(), 0xFF));  // above m, below R
        break;
    }
  }
  return bases;
}

// Runs `bases` through `raise` (one batch) and checks every result against
// the one-block engine, and against LibTomMath for the short exponents.
template <typename Raise>
void CheckBatch(const Modulus& mod, const std::vector<Bytes>& bases, const Bytes* exponent,
                Raise&& raise) {
  std::vector<Number> in, out;
  for (const Bytes& b : bases) in.push_back(mod.Limbs(b));
  out.assign(bases.size(), Number(mod.mont.n, 0xA5));
  std::vector<Limb*> results;
  std::vector<const Limb*> pointers;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    results.push_back(out[i].data());
    pointers.push_back(in[i].data());
  }
  // An empty exponent still has an address (null means 65537).
  static const std::uint8_t kNone = 0;
  const std::uint8_t* e_bytes = nullptr;
  if (exponent != nullptr) e_bytes = exponent->empty() ? &kNone : exponent->data();
  const LaneBatch batch{results.data(), pointers.data(), bases.size(), e_bytes,
                        exponent != nullptr ? exponent->size() : 0};
  raise(batch);
  const Bytes f4 = {0x01, 0x00, 0x01};
  const Bytes& e = exponent != nullptr ? *exponent : f4;
  const bool m_is_one = mod.m.back() == 1 && std::all_of(mod.m.begin(), mod.m.end() - 1,
                                                         [](std::uint8_t x) { return x == 0; });
  for (std::size_t i = 0; i < bases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "lane " << i << " of " << bases.size());
    EXPECT_EQ(out[i], mod.Single(in[i], exponent));
    // LibTomMath answers 1 for a zero exponent modulo 1.
    if (e.size() <= 32 && !m_is_one) {
      EXPECT_EQ(mod.ToBytes(out[i]), Oracle(bases[i], e, mod.m));
    }
  }
}

Bytes RandomModulus(std::mt19937_64& rng, std::size_t size, std::size_t zero_bytes) {
  Bytes m = RandomBytes(rng, size);
  for (std::size_t i = 0; i < zero_bytes && i + 1 < size; ++i) m[i] = 0;
  m[zero_bytes < size ? zero_bytes : size - 1] |= 0x80;
  m.back() |= 1;
  return m;
}

// Every width of every lane kernel, at limb counts from 1 to 64, with each
// count of bases the width takes over the sizes; edge exponents everywhere,
// exponents as long as the modulus where the kernel is fast enough.
TEST(MontgomeryLanes, KernelsAtEveryWidthAgreeWithTheEngine) {
  if (!VELT_LANES) GTEST_SKIP() << "no lane kernels in this build (one block at a time)";
  auto rng = velt_test::MakeRng(41);
  const std::size_t limb_counts[] = {1, 2, 3, 8, 16, 17, 32, 33, 63, 64};
  const int ran = velt_test::ForEachPath<LanePath>([&](LanePath path) {
    for (const std::size_t width : {2u, 4u, 8u}) {
      std::size_t count = 1;
      for (const std::size_t n : limb_counts) {
        const std::size_t size = n * 8;
        SCOPED_TRACE(testing::Message() << "width " << width << ", " << n << " limbs");
        const Modulus mod(RandomModulus(rng, size, n % 3 == 0 ? 3 : 0), path);
        const bool fast = path == LanePath::kIfma || n <= 8;
        std::vector<Bytes> exponents = {RandomBytes(rng, 1 + rng() % 20), Bytes{}, Bytes{0x00},
                                        Bytes{0x01}};
        if (fast) exponents.push_back(Bytes(size + 9, 0xFF));  // longer than the modulus
        if (fast) exponents.push_back(RandomBytes(rng, size));
        for (std::size_t e = 0; e <= exponents.size(); ++e) {
          const Bytes* exponent = e < exponents.size() ? &exponents[e] : nullptr;  // last: 65537
          SCOPED_TRACE(testing::Message() << "exponent " << e << ", " << count << " bases");
          CheckBatch(mod, Bases(rng, mod.m, count), exponent, [&](const LaneBatch& batch) {
            EXPECT_TRUE(velt::PowerInLanes(mod.lanes, path, width, batch,
                                           const_cast<std::uint8_t*>(mod.scratch.data())));
          });
          count = count % width + 1;
        }
      }
    }
  });
  EXPECT_GE(ran, 1);
}

// PowerLanes with every count of bases 1 .. 8: the groups it makes, the
// remainder on fewer lanes or the one-block engine, results in place.
TEST(MontgomeryLanes, BatchesOfEveryCountAgreeWithTheEngine) {
  auto rng = velt_test::MakeRng(42);
  velt_test::ForEachPath<LanePath>([&](LanePath path) {
    for (const std::size_t n : {2u, 16u, 32u, 64u}) {
      const Modulus mod(RandomModulus(rng, n * 8, 0), path);
      const Bytes exponent = RandomBytes(rng, path == LanePath::kIfma ? n * 8 : 24);
      for (std::size_t count = 1; count <= velt::kMaxLanes; ++count) {
        SCOPED_TRACE(testing::Message() << n << " limbs, " << count << " bases");
        const std::vector<Bytes> bases = Bases(rng, mod.m, count);
        for (const Bytes* e : {&exponent, static_cast<const Bytes*>(nullptr)}) {
          CheckBatch(mod, bases, e, [&](const LaneBatch& batch) {
            velt::PowerLanes(mod.lanes, batch, const_cast<std::uint8_t*>(mod.scratch.data()));
          });
        }
        // In place: each result over its base.
        std::vector<Number> values, expected;
        std::vector<Limb*> pointers;
        for (const Bytes& b : bases) values.push_back(mod.Limbs(b));
        for (auto& v : values) {
          expected.push_back(mod.Single(v, &exponent));
          pointers.push_back(v.data());
        }
        std::vector<const Limb*> same(pointers.begin(), pointers.end());
        velt::PowerLanes(mod.lanes,
                         {pointers.data(), same.data(), count, exponent.data(), exponent.size()},
                         const_cast<std::uint8_t*>(mod.scratch.data()));
        EXPECT_EQ(values, expected);
      }
    }
  });
}

}  // namespace
