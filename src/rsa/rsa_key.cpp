#include "rsa/rsa_key.h"

#include "bignum/declassify.h"
#include "text/hex.h"
#include "text/text.h"
#include "rsa/prime.h"
#include "rsa/private_exponent.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

static_assert(sizeof kPrimeSeedP - 1 == 8 && sizeof kPrimeSeedQ - 1 == 10);

// The key of one call as big-endian bytes, wiped when it is done.
struct KeyBytes {
  std::uint8_t p[256], q[256];  // L bytes each
  std::uint8_t n[512], d[512];  // 2L bytes each, d with zeros in front
  std::size_t d_zeros = 0;      // the zero bytes in front of d: public, its text is shorter
  ~KeyBytes() { SecureWipe(this, sizeof *this); }
};

// Draws primes from `seed` until one has p - 1 prime to e.
CryptStatus DrawPrime(const char* seed, std::int32_t length, RandomSource source, PrimeDraw draw,
                      std::uint8_t* prime) noexcept {
  for (;;) {
    VELT_TRY(draw(seed, length, source, prime));
    if (UsablePrime(prime, static_cast<std::size_t>(length))) return STATUS_OK;
  }
}

// The number of zero bytes in front of a big-endian number, counted over
// every byte.
std::size_t LeadingZeroBytes(const std::uint8_t* be, std::size_t size) noexcept {
  std::size_t count = 0, zeros = 1;
  for (std::size_t i = 0; i < size; ++i) {
    zeros &= static_cast<std::size_t>(((be[i] | (0u - be[i])) >> 31) ^ 1);
    count += zeros;
  }
  return count;
}

CryptStatus GenerateKeyBytes(std::int32_t index, RandomSource source, PrimeDraw draw,
                             KeyBytes& key) noexcept {
  const std::int32_t length = 8 << index;
  const auto size = static_cast<std::size_t>(length);
  VELT_TRY(DrawPrime(kPrimeSeedP, length, source, draw, key.p));
  // p and q are not compared.
  VELT_TRY(DrawPrime(kPrimeSeedQ, length, source, draw, key.q));
  PrivateExponent(key.p, key.q, size, key.d);
  ModulusOf(key.p, key.q, size, key.n);
  // Size checks: the modulus's minimal length is 2L (its top byte is at
  // least 0x90), and d must be longer than 8 bytes. Both lengths are public.
  std::size_t n_zeros = LeadingZeroBytes(key.n, 2 * size);
  key.d_zeros = LeadingZeroBytes(key.d, 2 * size);
  Declassify(n_zeros);
  Declassify(key.d_zeros);
  const std::size_t n_length = 2 * size - n_zeros;
  if (n_length < 16 || n_length > 512 || n_length % 16 != 0 || 2 * size - key.d_zeros <= 8) {
    return STATUS_INVALID_VALUE;
  }
  return STATUS_OK;
}

// Big-endian bytes as hexadecimal text with a NUL.
CryptStatus ToHexText(const std::uint8_t* bytes, std::size_t length, WipedBuffer& text) noexcept {
  text = WipedBuffer(2 * length + 1);
  if (!text.ok()) return STATUS_NO_MEMORY;
  HexEncode(bytes, length, text.chars());
  text.data()[2 * length] = 0;
  return STATUS_OK;
}

}  // namespace

// Since e is prime, gcd(p - 1, e) = 1 exactly when e does not divide p - 1,
// that is when p mod e is not 1; the remainder is computed without a branch
// and only the verdict is public.
bool UsablePrime(const std::uint8_t* prime, std::size_t size) noexcept {
  const std::uint32_t r = BytesRemainder(prime, size, kPublicExponent);
  std::uint32_t usable = ((r ^ 1u) | (0u - (r ^ 1u))) >> 31;  // r is not 1
  Declassify(usable);
  return usable != 0;
}

namespace {

// The two calls below, each in a frame of its own below its export's, which
// then wipes the stack that their work on the primes has used.
__attribute__((noinline)) CryptStatus GenerateKey(std::int32_t index, RandomSource source,
                                                  RSAKeyParts& key, PrimeDraw draw) noexcept {
  VELT_TRY(Initialised(key.p, key.q, key.n, key.d));
  KeyBytes bytes;
  VELT_TRY(GenerateKeyBytes(index, source, draw, bytes));
  const auto size = static_cast<std::size_t>(8 << index);
  VELT_TRY(ReadBigEndian(key.p, bytes.p, size));
  VELT_TRY(ReadBigEndian(key.q, bytes.q, size));
  VELT_TRY(ReadBigEndian(key.n, bytes.n, 2 * size));
  return ReadBigEndian(key.d, bytes.d, 2 * size);
}

__attribute__((noinline)) CryptStatus MakeKey(std::int32_t index, RandomSource source,
                                              char* modulus, char* private_exponent) noexcept {
  KeyBytes key;
  VELT_TRY(GenerateKeyBytes(index, source, RandomPrimeBytes, key));
  const auto size = static_cast<std::size_t>(8 << index);
  WipedBuffer modulus_text, exponent_text;
  VELT_TRY(ToHexText(key.n, 2 * size, modulus_text));
  VELT_TRY(ToHexText(key.d + key.d_zeros, 2 * size - key.d_zeros, exponent_text));
  CopyOut(modulus, modulus_text.data(), modulus_text.size());
  CopyOut(private_exponent, exponent_text.data(), exponent_text.size());
  return STATUS_OK;
}

}  // namespace

CryptStatus RSAGenerateKey(std::int32_t index, RandomSource source, RSAKeyParts& key,
                           PrimeDraw draw) noexcept {
  if (index < 0 || index > 5) return STATUS_BAD_SIZE;
  const CryptStatus status = GenerateKey(index, source, key, draw);
  WipeStackBelow();
  return status;
}

CryptStatus RSAMakeKey(std::int32_t index, RandomSource source, char* modulus,
                       char* private_exponent) noexcept {
  if (index < 0 || index > 5) return STATUS_BAD_SIZE;
  const CryptStatus status = MakeKey(index, source, modulus, private_exponent);
  WipeStackBelow();
  return status;
}

}  // namespace velt
