// The limb of the Montgomery engine: 64 bits with 128-bit products where the
// compiler has them, otherwise 32 bits with 64-bit products. VELT_LIMB32
// forces the narrow limbs, so that they can be tested on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

#if defined(__SIZEOF_INT128__) && !defined(VELT_LIMB32)
using Limb = std::uint64_t;
__extension__ typedef unsigned __int128 WideLimb;
#else
using Limb = std::uint32_t;
using WideLimb = std::uint64_t;
#endif

inline constexpr unsigned kLimbBits = 8 * sizeof(Limb);
inline constexpr std::size_t kLimbBytes = sizeof(Limb);

inline constexpr Limb LowLimb(WideLimb w) noexcept {
  return static_cast<Limb>(w);
}
inline constexpr Limb HighLimb(WideLimb w) noexcept {
  return static_cast<Limb>(w >> kLimbBits);
}

// All ones when x is zero, else zero; no branch.
inline constexpr Limb LimbZeroMask(Limb x) noexcept {
  return static_cast<Limb>(((x | (0 - x)) >> (kLimbBits - 1)) - 1);
}
// All ones when `bit` is 1, zero when it is 0.
inline constexpr Limb LimbMask(Limb bit) noexcept {
  return static_cast<Limb>(0 - bit);
}

}  // namespace velt
