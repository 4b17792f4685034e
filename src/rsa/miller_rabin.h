// Miller-Rabin on fixed-size arrays of 64-bit limbs, for the candidate sizes
// key generation draws: no heap, Montgomery squaring, and multiplication by
// the small base as a chain of modular doublings and additions.
#pragma once

#include <tommath.h>

#include <cstddef>
#include <cstdint>

namespace velt {

// The widest candidate covered, in 64-bit limbs (2048 bits).
inline constexpr std::size_t kMillerRabinMaxLimbs = 32;

// Runs Miller-Rabin on `candidate` with `bases[0]`, `bases[1]`, ... in order
// and stops at the first base that shows it composite: `passed` is true when
// every base passed. The answer for each base is that of
// mp_prime_miller_rabin. Returns false, and decides nothing, when the
// candidate is not covered: even, negative, below 2^32, or wider than
// kMillerRabinMaxLimbs limbs; or a base is below 2.
bool FixedMillerRabin(const mp_int* candidate, const std::uint32_t* bases, std::size_t count,
                      bool& passed) noexcept;

}  // namespace velt
