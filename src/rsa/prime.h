// Probable primes: trial division by the 256 smallest primes, then
// Miller-Rabin with the eight smallest prime bases; random primes drawn from
// the seeded generator.
#pragma once

#include <array>
#include <cstdint>

#include "bignum/bigint.h"
#include "support/system_random.h"
#include "velt_crypt.h"

namespace velt {

inline constexpr std::size_t kSmallPrimeCount = 256;

constexpr std::array<std::uint16_t, kSmallPrimeCount> MakeSmallPrimes() noexcept {
  std::array<std::uint16_t, kSmallPrimeCount> primes{};
  std::size_t found = 0;
  for (std::uint16_t candidate = 2; found < kSmallPrimeCount; ++candidate) {
    bool prime = true;
    for (std::size_t i = 0; i < found && primes[i] * primes[i] <= candidate; ++i) {
      if (candidate % primes[i] == 0) {
        prime = false;
        break;
      }
    }
    if (prime) primes[found++] = candidate;
  }
  return primes;
}

// 2, 3, 5, ..., 1619.
inline constexpr std::array<std::uint16_t, kSmallPrimeCount> kSmallPrimes = MakeSmallPrimes();

// floor(2^64 / d) for d >= 2 that is no power of 2: floor((2^64 - 1) / d).
constexpr std::uint64_t SmallReciprocal(std::uint64_t d) noexcept {
  return ~std::uint64_t{0} / d;
}

// x mod d for d below 2^32, by multiplication with SmallReciprocal(d): no
// division, whose time depends on its operands.
std::uint32_t SmallRemainder(std::uint64_t x, std::uint32_t d, std::uint64_t reciprocal) noexcept;

// The remainder of `size` big-endian bytes by d below 2^32 (Horner's rule on
// 32-bit pieces), no branch on the value.
std::uint32_t BytesRemainder(const std::uint8_t* be, std::size_t size, std::uint32_t d) noexcept;

// True when one of the small primes divides the value of `size` big-endian
// bytes; every remainder is computed, with no branch on the value (only the
// verdict is public).
bool DivisibleBySmallPrime(const std::uint8_t* be, std::size_t size) noexcept;

// The decision below for a candidate above the largest small prime, given as
// `size` big-endian bytes (odd, its top byte not zero): trial division, then
// Miller-Rabin. For a candidate that is declared prime nothing branches on
// its value; a composite may be declared so early.
bool CandidateIsProbablePrime(const std::uint8_t* be, std::size_t size) noexcept;

// Decides, in this order: a value equal to one of the small primes is prime;
// a value divisible by one of them is composite; otherwise Miller-Rabin with
// the bases 2, 3, 5, 7, 11, 13, 17, 19 declares it composite at the first base
// that shows it so, prime when all eight pass. 0 and 1 are not prime.
CryptStatus IsProbablePrime(const BigInt& value, bool& prime) noexcept;

// Draws a probable prime of exactly 8*length bits (two top bits set, odd).
// Every draw seeds the generator with `seed` followed by 32 fresh bytes from
// `source` as 64 hexadecimal digits. STATUS_BAD_SIZE for a length outside 2 to
// 512; STATUS_INVALID_VALUE when `source` fails; STATUS_NO_MEMORY.
CryptStatus RandomPrime(const char* seed, std::int32_t length, RandomSource source,
                        BigInt& prime) noexcept;
// The same, the prime written as `length` big-endian bytes.
CryptStatus RandomPrimeBytes(const char* seed, std::int32_t length, RandomSource source,
                             std::uint8_t* prime) noexcept;

}  // namespace velt
