// RSA text interface: texts cut into message blocks of M/4 - 2 bytes, each
// padded, raised to the exponent and written as M hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bignum/montgomery_lanes.h"
#include "support/system_random.h"
#include "velt_crypt.h"

namespace velt {

// True when the modular exponentiation accepts the modulus given as `size`
// big-endian bytes: every odd modulus, and of the even ones those below 2^28
// (zero excluded), those with at least floor(n/2) of their n 28-bit pieces
// (counted from the least significant end) equal to 0xFFFFFFF, and those
// whose bits from bit 28 to the highest set bit are all ones. These are the
// even moduli that a LibTomMath exponentiation reduces by its special forms
// (a single digit, and the moduli of the forms 2^k - c): outside them it has
// no reduction for an even modulus, and texts made with such keys stay
// readable only if exactly these keep working.
bool ExponentiationAcceptsModulus(const std::uint8_t* modulus, std::size_t size) noexcept;

// Encrypts `plaintext` under the modulus text with e = 65537. Each block's
// padding seed comes from the generator seeded with 32 bytes from `source` as
// hexadecimal digits, followed by the plaintext from that block on.
// The blocks are raised in batches on `path` (kPortable: one at a time on
// the one-block engine); every path gives the same output. On failure the
// output is untouched.
CryptStatus RSAEncryptText(const char* plaintext, const char* modulus, RandomSource source,
                           char* output, LanePath path = LanePath::kAuto) noexcept;

CryptStatus RSADecryptText(const char* ciphertext, const char* modulus,
                           const char* private_exponent, char* output,
                           LanePath path = LanePath::kAuto) noexcept;

}  // namespace velt
