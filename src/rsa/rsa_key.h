// RSA key generation: two random primes of 8 * 2^index bytes each, the public
// exponent 65537, and the private exponent modulo lcm(p - 1, q - 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bignum/bigint.h"
#include "rsa/prime.h"
#include "support/system_random.h"
#include "velt_crypt.h"

namespace velt {

inline constexpr std::uint32_t kPublicExponent = 65537;

// The seed texts the two primes are drawn from; each draw appends fresh
// system-random bytes to them.
inline constexpr char kPrimeSeedP[] = "VeltKeyP";
inline constexpr char kPrimeSeedQ[] = "VeltPrimeQ";

// True when p - 1 is prime to e, for the odd prime p given as `size`
// big-endian bytes.
bool UsablePrime(const std::uint8_t* prime, std::size_t size) noexcept;

// The values of one generated key.
struct RSAKeyParts {
  BigInt p, q, n, d;
};

// How key generation draws each prime candidate: RandomPrimeBytes, or in the
// tests a draw of chosen primes.
using PrimeDraw = CryptStatus (*)(const char* seed, std::int32_t length, RandomSource source,
                                  std::uint8_t* prime) noexcept;

// Generates the key of size `index` (0 to 5) into `key`: each prime is drawn
// until UsablePrime accepts it. STATUS_BAD_SIZE for any other index;
// STATUS_INVALID_VALUE when `source` fails or the key fails its size checks;
// STATUS_NO_MEMORY.
CryptStatus RSAGenerateKey(std::int32_t index, RandomSource source, RSAKeyParts& key,
                           PrimeDraw draw = RandomPrimeBytes) noexcept;

// Generates a key and writes the modulus and the private exponent as
// uppercase hexadecimal texts of their minimal byte lengths, each with a NUL.
// Neither buffer is written unless the call succeeds.
CryptStatus RSAMakeKey(std::int32_t index, RandomSource source, char* modulus,
                       char* private_exponent) noexcept;

}  // namespace velt
