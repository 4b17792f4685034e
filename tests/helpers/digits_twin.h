// The portable twin of the IFMA kernels: the same source
// (bignum/montgomery_digits.inc) over lane operations in plain C++, each one
// what the AVX-512 instruction does, with no branch and no memory index on a
// value. It runs where the vector code cannot (under valgrind, which does not
// execute AVX-512), so that the algorithm itself is checked for secret
// branches and indices, and against LibTomMath for its results.
#pragma once

#include <cstdint>
#include <utility>

#include "bignum/montgomery_digits.h"

#if VELT_DIGITS

#define VELT_DIGITS_FN

namespace velt::twin {

struct PortableOps {
  struct V {
    std::uint64_t lane[4];
  };
  using Mask = std::uint64_t;  // all ones or zero
  template <typename F>
  static V Each(F f) noexcept {
    V r;
    for (int i = 0; i < 4; ++i) r.lane[i] = f(i);
    return r;
  }
  static V Zero() noexcept { return V{{0, 0, 0, 0}}; }
  static V Load(const std::uint64_t* p) noexcept { return V{{p[0], p[1], p[2], p[3]}}; }
  static void Store(std::uint64_t* p, V v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = v.lane[i];
  }
  static V Broadcast(std::uint64_t x) noexcept { return V{{x, x, x, x}}; }
  // VPMADD52LUQ and VPMADD52HUQ: the 104-bit product of the low 52 bits of
  // each lane; its low or its high 52 bits added to acc.
  static velt::WideLimb Product(std::uint64_t a, std::uint64_t b) noexcept {
    return static_cast<velt::WideLimb>(a & digits::kMask) * (b & digits::kMask);
  }
  static V MulLo(V acc, V a, V b) noexcept {
    return Each([&](int i) {
      return acc.lane[i] +
             (static_cast<std::uint64_t>(Product(a.lane[i], b.lane[i])) & digits::kMask);
    });
  }
  static V MulHi(V acc, V a, V b) noexcept {
    return Each([&](int i) {
      return acc.lane[i] + static_cast<std::uint64_t>(Product(a.lane[i], b.lane[i]) >> 52);
    });
  }
  static V Add(V a, V b) noexcept {
    return Each([&](int i) { return a.lane[i] + b.lane[i]; });
  }
  static V And(V a, V b) noexcept {
    return Each([&](int i) { return a.lane[i] & b.lane[i]; });
  }
  static V Shr52(V a) noexcept {
    return Each([&](int i) { return a.lane[i] >> 52; });
  }
  static V Down(V lo, V hi) noexcept { return V{{lo.lane[1], lo.lane[2], lo.lane[3], hi.lane[0]}}; }
  static V Up(V prev, V cur) noexcept {
    return V{{prev.lane[3], cur.lane[0], cur.lane[1], cur.lane[2]}};
  }
  static std::uint64_t Lane1(V v) noexcept { return v.lane[1]; }
  static V WithLow(V v, std::uint64_t x) noexcept {
    return V{{x, v.lane[1], v.lane[2], v.lane[3]}};
  }
  // v > w for lanes below 2^63: the borrow of w - v.
  static unsigned Above(V v, V w) noexcept {
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<unsigned>((w.lane[i] - v.lane[i]) >> 63) << i;
    return bits;
  }
  static unsigned Equal(V v, V w) noexcept {
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t x = v.lane[i] ^ w.lane[i];
      bits |= static_cast<unsigned>(((x | (0 - x)) >> 63) ^ 1) << i;
    }
    return bits;
  }
  static V AddBits(V v, unsigned bits) noexcept {
    return Each([&](int i) { return v.lane[i] + ((bits >> i) & 1); });
  }
  static Mask Same(std::uint64_t x, std::uint64_t y) noexcept {
    const std::uint64_t d = x ^ y;
    return ((d | (0 - d)) >> 63) - 1;
  }
  static V Whole(V v) noexcept { return v; }
  static V Blend(Mask take, V v, V w) noexcept {
    return Each([&](int i) { return (w.lane[i] & take) | (v.lane[i] & ~take); });
  }
};

#include "bignum/montgomery_digits.inc"

inline const digits::KernelSet kPortableKernels =
    KernelsOf<PortableOps>(std::make_index_sequence<digits::kMaxQuads>{});

// A Miller-Rabin candidate set up for the digit rounds on the portable
// path: what MillerRabinPasses (rsa/miller_rabin.cpp) prepares.
struct TwinCandidate {
  Montgomery mont;
  std::uint8_t low_zero[8 * kMontgomeryMaxBytes];
  std::size_t top = 0;
  bool Setup(const std::uint8_t* be, std::size_t size) {
    if (!MontgomerySetup(mont, be, size, MontgomeryPath::kPortable) || mont.n < 2) return false;
    digits::Setup(mont);
    std::uint8_t zeros = 1;
    for (std::size_t i = 0; i < 8 * size; ++i) {
      low_zero[i] = zeros;
      const auto bit =
          static_cast<std::uint8_t>(i == 0 ? 0 : (be[size - 1 - i / 8] >> (i % 8)) & 1);
      zeros = static_cast<std::uint8_t>(zeros & (bit ^ 1));
    }
    top = 8 * size - 1;
    while (top > 0 && ((be[size - 1 - top / 8] >> (top % 8)) & 1) == 0) --top;
    return true;
  }
  bool Round(const std::uint8_t* be, std::size_t size, std::uint32_t b) const {
    return digits::MillerRabinRound(kPortableKernels, mont, be, size, top, b, low_zero);
  }
};

}  // namespace velt::twin

#undef VELT_DIGITS_FN

#endif
