// The private exponent of key generation without a branch or a memory index
// on the primes: d = 65537^-1 mod lcm(p - 1, q - 1), by a binary gcd of fixed
// length, an exact division, and d = (1 + lambda k) / e with
// k = (-lambda^-1) mod e.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// p and q: odd, `size` big-endian bytes each (1 to 256), with neither p - 1
// nor q - 1 divisible by 65537. Writes d as 2 * size big-endian bytes, zeros
// in front; the result is that of the inverse modulo the least common
// multiple.
void PrivateExponent(const std::uint8_t* p, const std::uint8_t* q, std::size_t size,
                     std::uint8_t* d) noexcept;

// n = p q as 2 * size big-endian bytes, no branch on the values.
void ModulusOf(const std::uint8_t* p, const std::uint8_t* q, std::size_t size,
               std::uint8_t* n) noexcept;

}  // namespace velt
