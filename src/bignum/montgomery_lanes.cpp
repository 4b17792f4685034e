#include "bignum/montgomery_lanes.h"

// The twin's vectors of 32 and 64 bytes pass between its own functions
// only (internal linkage), where the ABI of AVX registers does not matter
// (the note comes where the templates are instantiated: the whole file).
#pragma GCC diagnostic ignored "-Wpsabi"
#define VELT_LANE_KERNELS velt::lanes_twin
#include "bignum/lanes_kernel.h"

namespace velt {

#if VELT_LANES
namespace lanes {
// The IFMA kernels (montgomery_lanes_ifma.cpp): false for a width it lacks.
bool IfmaPowerInLanes(const MontgomeryLanes& c, std::size_t width, const LaneBatch& batch,
                      void* scratch) noexcept;

namespace {

template <std::size_t N>
struct Vector;
template <>
struct Vector<2> {
  typedef std::uint64_t V __attribute__((vector_size(16), may_alias));
};
template <>
struct Vector<4> {
  typedef std::uint64_t V __attribute__((vector_size(32), may_alias));
};
template <>
struct Vector<8> {
  typedef std::uint64_t V __attribute__((vector_size(64), may_alias));
};

// The lane kernel in plain C++: each lane's 52 x 52-bit product in 128 bits.
template <std::size_t N>
struct PortableOps {
  using V = typename Vector<N>::V;
  static constexpr std::size_t kLanes = N;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << 52) - 1;
  static V MaddLo(V acc, V a, V b) noexcept {
    for (std::size_t l = 0; l < N; ++l) {
      const WideLimb p = static_cast<WideLimb>(a[l] & kMask) * (b[l] & kMask);
      acc[l] += static_cast<std::uint64_t>(p) & kMask;
    }
    return acc;
  }
  static V MaddHi(V acc, V a, V b) noexcept {
    for (std::size_t l = 0; l < N; ++l) {
      const WideLimb p = static_cast<WideLimb>(a[l] & kMask) * (b[l] & kMask);
      acc[l] += static_cast<std::uint64_t>(p >> 52);
    }
    return acc;
  }
};

template <std::size_t N>
void PortablePower(const MontgomeryLanes& c, const LaneBatch& batch, void* scratch) noexcept {
  LaneDriver<PortableOps<N>>::Power(c, batch, static_cast<typename PortableOps<N>::V*>(scratch));
}

}  // namespace

bool PortablePowerInLanes(const MontgomeryLanes& c, std::size_t width, const LaneBatch& batch,
                          void* scratch) noexcept {
  switch (width) {
    case 2:
      PortablePower<2>(c, batch, scratch);
      return true;
    case 4:
      PortablePower<4>(c, batch, scratch);
      return true;
    case 8:
      PortablePower<8>(c, batch, scratch);
      return true;
    default:
      return false;
  }
}

}  // namespace lanes
#endif

namespace {

constexpr std::size_t kAlign = 64;

void* Aligned(void* p) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<void*>((a + kAlign - 1) & ~std::uintptr_t{kAlign - 1});
}

#if VELT_LANES
// Big-endian bit length of the n-limb modulus (public).
std::size_t BitLength(const Limb* m, std::size_t n) noexcept {
  std::size_t bits = kLimbBits * n;
  while (bits > 0 && ((m[(bits - 1) / kLimbBits] >> ((bits - 1) % kLimbBits)) & 1) == 0) --bits;
  return bits;
}

// r = 2^e mod m (m above 1, `bits` long): the bit itself when it is below
// m, else 2^(bits - 1) doubled up to it.
void PowerOfTwo(const Montgomery& mont, Limb* r, std::size_t bits, std::size_t e,
                Limb* scratch) noexcept {
  const std::size_t n = mont.n;
  for (std::size_t i = 0; i < n; ++i) r[i] = 0;
  const std::size_t start = e < bits - 1 ? e : bits - 1;
  r[start / kLimbBits] = Limb{1} << (start % kLimbBits);
  for (std::size_t i = start; i < e; ++i) AddModulo(mont, r, r, r, scratch);
}

void ToDigits(std::uint64_t* digits, std::size_t d, const Limb* limbs, std::size_t n) noexcept {
  for (std::size_t j = 0; j < d; ++j) {
    const std::size_t bit = 52 * j, k = bit / 64, s = bit % 64;
    std::uint64_t v = k < n ? limbs[k] >> s : 0;
    if (s > 12 && k + 1 < n) v |= limbs[k + 1] << (64 - s);
    digits[j] = v & ((std::uint64_t{1} << 52) - 1);
  }
}
#endif

}  // namespace

bool MontgomeryLanesSetup(MontgomeryLanes& lanes, const Montgomery& mont, LanePath path) noexcept {
  if (!Available(path)) return false;
  lanes = MontgomeryLanes{};
  lanes.mont = &mont;
  lanes.path = Resolve(path);
  lanes.window = PowerWindowBits(mont.n);
#if VELT_LANES
  const std::size_t n = mont.n;
  const std::size_t u = kLimbBits * n;
  const std::size_t d = 4 * ((u + 2 + 4 * 52 - 1) / (4 * 52));
  const std::size_t v = 52 * d;
  lanes.digits = d;
  lanes.m_inverse = mont.m_inverse & ((std::uint64_t{1} << 52) - 1);
  ToDigits(lanes.m, d, mont.m, n);
  const std::size_t bits = BitLength(mont.m, n);
  if (bits > 1) {  // modulo 1 both constants are 0
    Limb x[kMontgomeryMaxLimbs], y[kMontgomeryMaxLimbs];
    Limb t[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
    if (2 * (v - u) + 1 < bits) {
      // 2^(v - u) and 2^(2(v - u)) are below m: R' = 2^(v - u) R^2 / R and
      // R'^2 = (2^(2(v - u)) R^2 / R) R^2 / R, three products in place of
      // the hundreds of doublings that make the powers from 2^(bits - 1).
      for (std::size_t i = 0; i < n; ++i) x[i] = 0;
      x[2 * (v - u) / kLimbBits] = Limb{1} << (2 * (v - u) % kLimbBits);
      MontgomeryMultiply(mont, y, x, mont.rr, t);
      MontgomeryMultiply(mont, y, y, mont.rr, t);
      ToDigits(lanes.rr, d, y, n);
      for (std::size_t i = 0; i < n; ++i) x[i] = 0;
      x[(v - u) / kLimbBits] = Limb{1} << ((v - u) % kLimbBits);
      MontgomeryMultiply(mont, y, x, mont.rr, t);
      ToDigits(lanes.one, d, y, n);
    } else {
      // R'^2 = 2^(2v - u) R^2 / R.
      PowerOfTwo(mont, x, bits, 2 * v - u, t);
      MontgomeryMultiply(mont, y, x, mont.rr, t);
      ToDigits(lanes.rr, d, y, n);
      PowerOfTwo(mont, x, bits, v, t);
      ToDigits(lanes.one, d, x, n);
    }
  }
#endif
  return true;
}

std::size_t LaneWidthFor(const MontgomeryLanes& lanes, std::size_t count) noexcept {
  // Measured (bench/results/rsa-lanes.txt). Where the CPU issues 512-bit
  // IFMA at the rate of 256-bit, eight lanes cost about what four and two
  // cost (the narrow kernels are bound by issue, not by products); where it
  // has one 512-bit unit, eight cost about twice four: the narrowest width
  // that takes the blocks suits both. The one-block engine on IFMA (its own
  // digits in registers) raises one block in 0.38 (1024 bits), 0.30 (2048)
  // and 0.24 (4096) of the time of eight lanes: it takes up to two, three
  // and four blocks. On the MULX rows it beats the lanes for one block from
  // 2048 bits on and costs about the same below.
  if (lanes.path != LanePath::kIfma) return 1;
  if (lanes.mont->ifma) {
    const std::size_t n = lanes.mont->n;
    const std::size_t most_alone = n <= 16 ? 2 : n <= 32 ? 3 : 4;
    return count > most_alone ? 8 : 1;
  }
  return count >= 5 ? 8 : count >= 3 ? 4 : count == 2 ? 2 : 1;
}

std::size_t PowerLanesScratchBytes(const MontgomeryLanes& lanes, bool with_table,
                                   std::size_t width) noexcept {
  const std::size_t n = lanes.mont->n;
  std::size_t bytes =
      (with_table ? ModularPowerScratch(n) : MontgomeryProductScratch(n) + n) * sizeof(Limb);
#if VELT_LANES
  const std::size_t vectors =
      lanes::LaneScratchVectors(lanes, with_table) * width * sizeof(std::uint64_t);
  if (vectors > bytes) bytes = vectors;
#else
  (void)width;
#endif
  return bytes + kAlign;
}

bool PowerInLanes(const MontgomeryLanes& lanes, LanePath path, std::size_t width,
                  const LaneBatch& batch, void* scratch) noexcept {
#if VELT_LANES
  if (batch.count > width || !Available(path)) return false;
  switch (Resolve(path)) {
    case LanePath::kIfma:
      return lanes::IfmaPowerInLanes(lanes, width, batch, Aligned(scratch));
    case LanePath::kPortable:
      return lanes::PortablePowerInLanes(lanes, width, batch, Aligned(scratch));
    default:
      return false;
  }
#else
  (void)lanes, (void)path, (void)width, (void)batch, (void)scratch;
  return false;
#endif
}

void PowerLanes(const MontgomeryLanes& lanes, const LaneBatch& batch, void* scratch) noexcept {
  const Montgomery& mont = *lanes.mont;
  std::size_t done = 0;
  while (done < batch.count) {
    const std::size_t rest = batch.count - done;
    const std::size_t width = LaneWidthFor(lanes, rest);
    const std::size_t take = width < rest ? width : rest;
    const LaneBatch part{batch.results + done, batch.bases + done, take, batch.exponent,
                         batch.exponent_size};
    if (width == 1 || !PowerInLanes(lanes, lanes.path, width, part, scratch)) {
      Limb* work = static_cast<Limb*>(Aligned(scratch));
      for (std::size_t i = 0; i < take; ++i) {
        if (part.exponent != nullptr) {
          ModularPower(mont, part.results[i], part.bases[i], part.exponent, part.exponent_size,
                       work);
        } else {
          PowerF4(mont, part.results[i], part.bases[i], work);
        }
      }
    }
    done += take;
  }
}

}  // namespace velt
