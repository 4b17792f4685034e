#include "rsa/rsa_key.h"

#include "text/hex.h"
#include "text/text.h"
#include "rsa/prime.h"
#include "support/memory.h"

namespace velt {

namespace {

static_assert(sizeof kPrimeSeedP - 1 == 8 && sizeof kPrimeSeedQ - 1 == 10);

// Draws primes from `seed` until one has p - 1 prime to e; t is left p - 1.
// Since e is prime, gcd(p - 1, e) = 1 exactly when e does not divide p - 1,
// which a single-digit remainder decides. (LibTomMath 1.2's mp_gcd loses its
// first working copy when the second cannot be allocated.)
CryptStatus DrawPrime(const char* seed, std::int32_t length, RandomSource source, BigInt& prime,
                      BigInt& t) noexcept {
  for (;;) {
    VELT_TRY(RandomPrime(seed, length, source, prime));
    VELT_TRY(MpStatus(mp_sub_d(prime.get(), 1, t.get())));
    mp_digit remainder = 0;
    VELT_TRY(MpStatus(mp_mod_d(t.get(), kPublicExponent, &remainder)));
    if (remainder != 0) return STATUS_OK;
  }
}

// out = lcm(a, b) for positive a and b, by Euclid's algorithm on remainders.
// (LibTomMath 1.2's mp_lcm goes through its mp_gcd, which can lose a working
// copy when memory runs out.)
CryptStatus LeastCommonMultiple(const BigInt& a, const BigInt& b, BigInt& out) noexcept {
  BigInt x, y, r, quotient;
  VELT_TRY(Initialised(x, y, r, quotient));
  VELT_TRY(MpStatus(mp_copy(a.get(), x.get())));
  VELT_TRY(MpStatus(mp_copy(b.get(), y.get())));
  while (mp_cmp_d(y.get(), 0) != MP_EQ) {
    VELT_TRY(MpStatus(mp_mod(x.get(), y.get(), r.get())));
    mp_exch(x.get(), y.get());
    mp_exch(y.get(), r.get());
  }
  // x = gcd(a, b); lcm = (a / gcd) * b.
  VELT_TRY(MpStatus(mp_div(a.get(), x.get(), quotient.get(), nullptr)));
  return MpStatus(mp_mul(quotient.get(), b.get(), out.get()));
}

// The minimal big-endian bytes of `value` as hexadecimal text with a NUL.
CryptStatus ToHexText(const BigInt& value, WipedBuffer& text) noexcept {
  const std::size_t length = ByteLength(value);
  WipedBuffer bytes(length);
  text = WipedBuffer(2 * length + 1);
  if (!bytes.ok() || !text.ok()) return STATUS_NO_MEMORY;
  VELT_TRY(WriteBigEndian(value, bytes.data(), length));
  HexEncode(bytes.data(), length, text.chars());
  return STATUS_OK;
}

}  // namespace

CryptStatus RSAGenerateKey(std::int32_t index, RandomSource source, RSAKeyParts& key) noexcept {
  if (index < 0 || index > 5) return STATUS_BAD_SIZE;
  BigInt e, t, g;
  VELT_TRY(Initialised(e, t, g, key.p, key.q, key.n, key.d));
  mp_set_u32(e.get(), kPublicExponent);
  const std::int32_t length = 8 << index;

  VELT_TRY(DrawPrime(kPrimeSeedP, length, source, key.p, t));
  // t = q - 1 after the second draw; p and q are not compared.
  VELT_TRY(DrawPrime(kPrimeSeedQ, length, source, key.q, t));
  VELT_TRY(MpStatus(mp_sub_d(key.p.get(), 1, g.get())));
  VELT_TRY(LeastCommonMultiple(t, g, t));
  VELT_TRY(MpStatus(mp_invmod(e.get(), t.get(), key.d.get())));
  VELT_TRY(MpStatus(mp_mul(key.p.get(), key.q.get(), key.n.get())));

  const std::size_t n_length = ByteLength(key.n);
  if (n_length < 16 || n_length > 512 || n_length % 16 != 0 || ByteLength(key.d) <= 8) {
    return STATUS_INVALID_VALUE;
  }
  return STATUS_OK;
}

CryptStatus RSAMakeKey(std::int32_t index, RandomSource source, char* modulus,
                       char* private_exponent) noexcept {
  if (index < 0 || index > 5) return STATUS_BAD_SIZE;
  RSAKeyParts key;
  VELT_TRY(RSAGenerateKey(index, source, key));
  WipedBuffer modulus_text, exponent_text;
  VELT_TRY(ToHexText(key.n, modulus_text));
  VELT_TRY(ToHexText(key.d, exponent_text));
  CopyOut(modulus, modulus_text.data(), modulus_text.size());
  CopyOut(private_exponent, exponent_text.data(), exponent_text.size());
  return STATUS_OK;
}

}  // namespace velt
