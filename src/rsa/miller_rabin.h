// Miller-Rabin rounds on the Montgomery engine, for the candidates key
// generation draws: no heap, and for a candidate that passes nothing
// branches on its value or indexes memory by it.
#pragma once

#include <tommath.h>

#include <cstddef>
#include <cstdint>

#include "bignum/montgomery.h"

namespace velt {

// Runs Miller-Rabin on the odd candidate given as `size` big-endian bytes
// (5 to 512, the top byte not zero, the value above 2^32) with `bases[0]`,
// `bases[1]`, ... (each at least 2) in order, and tells whether every base
// passed. Each round computes b^(n-1) over every bit of the candidate and
// notes with masks whether the sequence of squarings shows n prime to the
// base; only a round's verdict is public, and the rounds stop at the first
// base that shows the candidate composite (it is thrown away).
bool MillerRabinPasses(const std::uint8_t* candidate, std::size_t size, const std::uint32_t* bases,
                       std::size_t count, MontgomeryPath path = MontgomeryPath::kAuto) noexcept;

// The same on a LibTomMath value; `passed` is true when every base passed,
// and the answer for each base is that of mp_prime_miller_rabin. Returns
// false, and decides nothing, when the candidate is not covered: even,
// negative, below 2^32, or wider than 4096 bits; or a base is below 2.
bool FixedMillerRabin(const mp_int* candidate, const std::uint32_t* bases, std::size_t count,
                      bool& passed, MontgomeryPath path = MontgomeryPath::kAuto) noexcept;

}  // namespace velt
