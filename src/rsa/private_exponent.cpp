#include "rsa/private_exponent.h"

#include "bignum/montgomery.h"
#include "rsa/prime.h"
#include "rsa/rsa_key.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::size_t kMax = kMontgomeryMaxLimbs;  // limbs of a product of two primes

struct Workspace {
  Limb a[kMax], b[kMax];  // p - 1, q - 1
  Limb u[kMax], v[kMax];  // the gcd's pair
  Limb t1[kMax], t2[kMax];
  Limb c[kMax];        // (q - 1) / gcd
  Limb inverse[kMax];  // 1 / (odd part of the gcd) mod R
  Limb product[2 * kMax + 1];
  Limb lambda[2 * kMax + 1];
};

// r = a >> s for a public s.
void ShiftRight(Limb* r, const Limb* a, std::size_t n, std::size_t s) noexcept {
  const std::size_t limbs = s / kLimbBits, bits = s % kLimbBits;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb low = i + limbs < n ? a[i + limbs] : 0;
    const Limb high = i + limbs + 1 < n ? a[i + limbs + 1] : 0;
    r[i] = bits == 0 ? low : static_cast<Limb>((low >> bits) | (high << (kLimbBits - bits)));
  }
}

// a >>= amount for a secret amount below n kLimbBits: one masked shift per
// bit of the amount.
void ShiftRightSecret(Limb* a, std::size_t n, std::size_t amount, Limb* scratch) noexcept {
  for (std::size_t j = 0; (std::size_t{1} << j) < n * kLimbBits; ++j) {
    ShiftRight(scratch, a, n, std::size_t{1} << j);
    SelectLimbs(a, LimbMask(static_cast<Limb>((amount >> j) & 1)), scratch, a, n);
  }
}

// The number of factors 2 of a nonzero a, counted over every bit.
std::size_t TrailingZeros(const Limb* a, std::size_t n) noexcept {
  std::size_t count = 0, zeros = 1;
  for (std::size_t i = 0; i < n * kLimbBits; ++i) {
    zeros &= static_cast<std::size_t>(((a[i / kLimbBits] >> (i % kLimbBits)) & 1) ^ 1);
    count += zeros;
  }
  return count;
}

// u = gcd(u, v) for odd u, over a fixed 2 n kLimbBits steps: while v is odd
// the pair becomes (min, |v - u|), and v is halved; u stays odd.
void OddGcd(Workspace& w, std::size_t n) noexcept {
  for (std::size_t step = 0; step < 2 * n * kLimbBits; ++step) {
    const Limb odd = LimbMask(w.v[0] & 1);
    const Limb below = LimbMask(SubtractLimbs(w.t1, w.v, w.u, n));  // v < u; t1 = v - u
    SubtractLimbs(w.t2, w.u, w.v, n);                               // u - v
    // The new u: v when odd and below, else u; the new v: |v - u| when odd.
    SelectLimbs(w.u, odd & below, w.v, w.u, n);
    SelectLimbs(w.t1, below, w.t2, w.t1, n);
    SelectLimbs(w.v, odd, w.t1, w.v, n);
    ShiftRight(w.v, w.v, n, 1);
  }
}

// r = a b mod R (the low n limbs); r may be a or b.
void LowProduct(Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb* t) noexcept {
  for (std::size_t i = 0; i < n; ++i) t[i] = 0;
  for (std::size_t i = 0; i < n; ++i) PortableRow(t + i, b, n - i, a[i]);
  for (std::size_t i = 0; i < n; ++i) r[i] = t[i];
}

// r = a b, 2n limbs; r differs from a and b.
void FullProduct(Limb* r, const Limb* a, const Limb* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < 2 * n; ++i) r[i] = 0;
  for (std::size_t i = 0; i < n; ++i) r[i + n] = PortableRow(r + i, b, n, a[i]);
}

// x = 1/g mod R for odd g, by Newton's iteration (each step doubles the
// bits that are right; g is its own inverse mod 8).
void InverseModR(Workspace& w, Limb* x, const Limb* g, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) x[i] = g[i];
  for (std::size_t bits = 3; bits < n * kLimbBits; bits *= 2) {
    LowProduct(w.t1, g, x, n, w.product);  // g x
    // t1 = 2 - g x mod R
    Limb borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const WideLimb d = static_cast<WideLimb>(i == 0 ? 2 : 0) - w.t1[i] - borrow;
      w.t1[i] = LowLimb(d);
      borrow = HighLimb(d) & 1;
    }
    LowProduct(x, x, w.t1, n, w.product);
  }
}

constexpr std::uint64_t kEReciprocal = SmallReciprocal(kPublicExponent);

std::uint32_t ModE(std::uint64_t x) noexcept {
  return SmallRemainder(x, kPublicExponent, kEReciprocal);
}

// a mod e for n limbs, by 32-bit pieces from the top.
std::uint32_t LimbsModE(const Limb* a, std::size_t n) noexcept {
  std::uint32_t r = 0;
  for (std::size_t j = n * kLimbBits / 32; j-- > 0;) {
    const auto piece = static_cast<std::uint32_t>(a[j * 32 / kLimbBits] >> (j * 32 % kLimbBits));
    r = ModE((std::uint64_t{r} << 32) | piece);
  }
  return r;
}

}  // namespace

void PrivateExponent(const std::uint8_t* p, const std::uint8_t* q, std::size_t size,
                     std::uint8_t* d) noexcept {
  Workspace w;
  const std::size_t n = LimbsFor(size);
  LimbsFromBytes(w.a, n, p, size);
  LimbsFromBytes(w.b, n, q, size);
  w.a[0] &= ~Limb{1};  // p - 1: p is odd
  w.b[0] &= ~Limb{1};

  // gcd(p - 1, q - 1) = 2^min(sa, sb) gcd of the odd parts.
  const std::size_t sa = TrailingZeros(w.a, n), sb = TrailingZeros(w.b, n);
  const std::size_t a_below = (sa - sb) >> (8 * sizeof(std::size_t) - 1);  // sa < sb
  const std::size_t m = sb ^ ((sa ^ sb) & (0 - a_below));
  for (std::size_t i = 0; i < n; ++i) {
    w.u[i] = w.a[i];
    w.v[i] = w.b[i];
  }
  ShiftRightSecret(w.u, n, sa, w.t1);
  ShiftRightSecret(w.v, n, sb, w.t1);
  OddGcd(w, n);  // u: the odd part of the gcd

  // c = (q - 1) / gcd = ((q - 1) >> m) / u exactly, as a product with 1/u mod R.
  for (std::size_t i = 0; i < n; ++i) w.c[i] = w.b[i];
  ShiftRightSecret(w.c, n, m, w.t1);
  InverseModR(w, w.inverse, w.u, n);
  LowProduct(w.c, w.c, w.inverse, n, w.product);

  // lambda = (p - 1) c.
  FullProduct(w.lambda, w.a, w.c, n);
  const std::size_t wide = 2 * n;
  w.lambda[wide] = 0;

  // k = -1/lambda mod e, with 1/x = x^(e - 2) = x^0xFFFF.
  const std::uint32_t l = LimbsModE(w.lambda, wide);
  std::uint32_t inverse = l;
  for (int i = 0; i < 15; ++i)
    inverse = ModE(std::uint64_t{ModE(std::uint64_t{inverse} * inverse)} * l);
  const std::uint32_t k = kPublicExponent - inverse;

  // x = 1 + lambda k, then d = x / e exactly, limb by limb with 1/e mod 2^kLimbBits.
  Limb* x = w.product;
  for (std::size_t i = 0; i <= wide; ++i) x[i] = 0;
  x[wide] = PortableRow(x, w.lambda, wide, k);
  Limb carry = 1;
  for (std::size_t i = 0; i <= wide; ++i) {
    const WideLimb s = static_cast<WideLimb>(x[i]) + carry;
    x[i] = LowLimb(s);
    carry = HighLimb(s);
  }
  Limb e_inverse = kPublicExponent;
  for (int i = 0; i < 5; ++i) e_inverse *= 2 - kPublicExponent * e_inverse;
  Limb borrow = 0;
  for (std::size_t i = 0; i <= wide; ++i) {
    const WideLimb s = static_cast<WideLimb>(x[i]) - borrow;
    const Limb quotient = static_cast<Limb>(LowLimb(s) * e_inverse);
    w.lambda[i] = quotient;
    borrow = HighLimb(static_cast<WideLimb>(quotient) * kPublicExponent) + (HighLimb(s) & 1);
  }
  LimbsToBytes(d, 2 * size, w.lambda);
  WipeRecord(w);
}

void ModulusOf(const std::uint8_t* p, const std::uint8_t* q, std::size_t size,
               std::uint8_t* n) noexcept {
  Workspace w;
  const std::size_t limbs = LimbsFor(size);
  LimbsFromBytes(w.a, limbs, p, size);
  LimbsFromBytes(w.b, limbs, q, size);
  FullProduct(w.lambda, w.a, w.b, limbs);
  LimbsToBytes(n, 2 * size, w.lambda);
  WipeRecord(w);
}

}  // namespace velt
