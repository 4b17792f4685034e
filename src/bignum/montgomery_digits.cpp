#include "bignum/montgomery_digits.h"

#include "bignum/declassify.h"
#include "support/wipe.h"

#if VELT_DIGITS

namespace velt::digits {

namespace {

// Room for the limbs a group of digits reads past the last limb.
constexpr std::size_t kPaddedLimbs = kMontgomeryMaxLimbs + 8;

void ZeroWords(std::uint64_t* r, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = 0;
}

// x R' mod m in digits, for x < R: a limb product with R R' mod m.
void ToResidue(const Montgomery& mont, std::uint64_t* d, const Limb* x, Limb* limbs,
               Limb* t) noexcept {
  MontgomeryMultiply(mont, limbs, x, mont.digit_rr, t);
  ToDigits(d, 4 * Quads(mont.n), limbs, mont.n);
}

// c = v mod m for digits v below 2m: one subtraction of m, kept by a mask
// (c and v apart).
void Reduced(const Montgomery& mont, std::uint64_t* c, const std::uint64_t* v) noexcept {
  const std::size_t k = 4 * Quads(mont.n);
  std::uint64_t borrow = 0;
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint64_t d = v[j] - mont.digit_m[j] - borrow;
    c[j] = d & kMask;
    borrow = d >> 63;
  }
  const std::uint64_t keep = borrow - 1;  // all ones when v >= m
  for (std::size_t j = 0; j < k; ++j) c[j] = (c[j] & keep) | (v[j] & ~keep);
}

// r = v mod m in n limbs, for digits v below 2m.
void FromResidue(const Montgomery& mont, Limb* r, const std::uint64_t* v) noexcept {
  std::uint64_t reduced[kMontgomeryMaxDigits];
  Reduced(mont, reduced, v);
  FromDigits(r, mont.n, reduced, 4 * Quads(mont.n));
  SecureWipe(reduced, sizeof reduced);
}

std::uint64_t BitOf(const std::uint8_t* be, std::size_t size, std::size_t i) noexcept {
  return static_cast<std::uint64_t>((be[size - 1 - i / 8] >> (i % 8)) & 1);
}

// All ones when x is zero, else zero.
std::uint64_t ZeroMask(std::uint64_t x) noexcept {
  return ((x | (0 - x)) >> 63) - 1;
}

}  // namespace

void ToDigits(std::uint64_t* d, std::size_t k, const Limb* x, std::size_t n) noexcept {
  Limb padded[kPaddedLimbs];
  for (std::size_t i = 0; i < kPaddedLimbs; ++i) padded[i] = i < n ? x[i] : 0;
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t at = kBits * j, limb = at / 64;
    const unsigned shift = at % 64;
    // The second shift in two steps, so that shift 0 moves all 64 bits out.
    d[j] = ((padded[limb] >> shift) | ((padded[limb + 1] << 1) << (63 - shift))) & kMask;
  }
  SecureWipe(padded, sizeof padded);
}

void FromDigits(Limb* x, std::size_t n, const std::uint64_t* d, std::size_t k) noexcept {
  Limb padded[kPaddedLimbs] = {};
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t at = kBits * j, limb = at / 64;
    const unsigned shift = at % 64;
    padded[limb] |= d[j] << shift;
    padded[limb + 1] |= (d[j] >> 1) >> (63 - shift);
  }
  for (std::size_t i = 0; i < n; ++i) x[i] = padded[i];
  SecureWipe(padded, sizeof padded);
}

void Setup(Montgomery& mont) noexcept {
  const std::size_t n = mont.n;
  const std::size_t k = 4 * Quads(n);
  ToDigits(mont.digit_m, k, mont.m, n);
  for (std::size_t j = k; j < kMontgomeryMaxDigits; ++j) mont.digit_m[j] = 0;
  mont.digit_m_inverse = mont.m_inverse & kMask;
  // R R' = R^2 2^d with d = 52k - 64n, below 64n: a product of 2^d (below R)
  // with R^3 mod m, itself the product of R^2 with R^2.
  const std::size_t d = kBits * k - 64 * n;
  Limb power[kMontgomeryMaxLimbs] = {};
  Limb cube[kMontgomeryMaxLimbs];
  Limb t[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
  power[d / 64] = Limb{1} << (d % 64);
  MontgomeryMultiply(mont, cube, mont.rr, mont.rr, t);
  MontgomeryMultiply(mont, mont.digit_rr, power, cube, t);
  SecureWipe(cube, sizeof cube);
  SecureWipe(t, sizeof t);
}

std::size_t PowerScratch(std::size_t n) noexcept {
  const std::size_t k = 4 * Quads(n);
  return ((std::size_t{1} << PowerWindowBits(n)) + 2) * k + 3 * n + 1;
}

void Power(const KernelSet& kernels, const Montgomery& mont, Limb* r, const Limb* base,
           const std::uint8_t* exponent, std::size_t exponent_size, Limb* scratch) noexcept {
  const std::size_t n = mont.n;
  const std::size_t k = 4 * Quads(n);
  const Kernels& kernel = kernels.width[Quads(n) - 1];
  const std::uint64_t* m = mont.digit_m;
  const std::uint64_t* m_inverse = &mont.digit_m_inverse;
  const unsigned w = PowerWindowBits(n);
  const std::size_t entries = std::size_t{1} << w;
  std::uint64_t* table = scratch;
  std::uint64_t* acc = table + entries * k;
  std::uint64_t* pick = acc + k;
  Limb* limbs = pick + k;
  Limb* t = limbs + n;

  // table[i] = base^i R' mod m.
  for (std::size_t i = 0; i < n; ++i) limbs[i] = i == 0 ? 1 : 0;
  ToResidue(mont, table, limbs, limbs, t);
  ToResidue(mont, table + k, base, limbs, t);
  for (std::size_t i = 2; i < entries; ++i) {
    const std::uint64_t* half = table + i / 2 * k;
    if (i % 2 == 0) {
      kernel.multiply(table + i * k, half, half, m, m_inverse);
    } else {
      kernel.multiply(table + i * k, table + (i - 1) * k, table + k, m, m_inverse);
    }
  }

  // Windows from the top; the first takes what is left over at the top.
  std::size_t at = 8 * exponent_size;
  for (std::size_t j = 0; j < k; ++j) acc[j] = table[j];
  if (at > 0) {
    const unsigned first = at % w != 0 ? static_cast<unsigned>(at % w) : w;
    at -= first;
    const std::uint64_t index = WindowAt(exponent, exponent_size, at, first);
    kernel.read_entry(acc, table, table + entries * k, &index);
  }
  while (at > 0) {
    for (unsigned s = 0; s < w; ++s) kernel.multiply(acc, acc, acc, m, m_inverse);
    at -= w;
    const std::uint64_t index = WindowAt(exponent, exponent_size, at, w);
    kernel.read_entry(pick, table, table + entries * k, &index);
    kernel.multiply(acc, acc, pick, m, m_inverse);
  }
  // Out of the digits' Montgomery form: a product with 1, at most m.
  ZeroWords(pick, k);
  pick[0] = 1;
  kernel.multiply(acc, acc, pick, m, m_inverse);
  FromResidue(mont, r, acc);
}

void PowerF4(const KernelSet& kernels, const Montgomery& mont, Limb* r, const Limb* base) noexcept {
  const std::size_t n = mont.n;
  const std::size_t k = 4 * Quads(n);
  const Kernels& kernel = kernels.width[Quads(n) - 1];
  std::uint64_t x[kMontgomeryMaxDigits], b[kMontgomeryMaxDigits];
  Limb limbs[kMontgomeryMaxLimbs];
  Limb t[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
  ToDigits(b, k, base, n);
  ToResidue(mont, x, base, limbs, t);  // base R'
  for (int s = 0; s < 16; ++s) kernel.multiply(x, x, x, mont.digit_m, &mont.digit_m_inverse);
  // base^65536 R' times base, divided by R': base^65537, below 2m.
  kernel.multiply(x, x, b, mont.digit_m, &mont.digit_m_inverse);
  FromResidue(mont, r, x);
  SecureWipe(x, sizeof x);
  SecureWipe(b, sizeof b);
  SecureWipe(limbs, sizeof limbs);
  SecureWipe(t, sizeof t);
}

bool MillerRabinRound(const KernelSet& kernels, const Montgomery& mont, const std::uint8_t* be,
                      std::size_t size, std::size_t top, std::uint32_t b,
                      const std::uint8_t* low_zero) noexcept {
  const std::size_t n = mont.n;
  const std::size_t k = 4 * Quads(n);
  const Kernels& kernel = kernels.width[Quads(n) - 1];
  const std::uint64_t* m = mont.digit_m;
  const std::uint64_t* m_inverse = &mont.digit_m_inverse;
  std::uint64_t one[kMontgomeryMaxDigits], minus_one[kMontgomeryMaxDigits];
  std::uint64_t base[kMontgomeryMaxDigits], y[kMontgomeryMaxDigits];
  std::uint64_t times_base[kMontgomeryMaxDigits], c[kMontgomeryMaxDigits];
  Limb limbs[kMontgomeryMaxLimbs] = {};
  Limb t[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
  // 1, m - 1 and b in Montgomery form (R'), all below m.
  for (std::size_t i = 0; i < n; ++i) limbs[i] = i == 0 ? 1 : 0;
  ToResidue(mont, one, limbs, limbs, t);
  for (std::size_t i = 0; i < n; ++i) limbs[i] = i == 0 ? b : 0;
  ToResidue(mont, base, limbs, limbs, t);
  std::uint64_t borrow = 0;
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint64_t d = m[j] - one[j] - borrow;
    minus_one[j] = d & kMask;
    borrow = d >> 63;
  }
  for (std::size_t j = 0; j < k; ++j) y[j] = base[j];
  // After the bits of m - 1 from the top down to bit i, y = b^((m - 1) >> i);
  // m passes when y = 1 at i = s or y = -1 at some i from s down to 1, for
  // m - 1 = d 2^s with d odd. Both are noted by masks at every i.
  std::uint64_t passed = 0;
  for (std::size_t i = top;; --i) {
    if (i < top) {
      kernel.multiply(y, y, y, m, m_inverse);
      kernel.multiply(times_base, y, base, m, m_inverse);
      const std::uint64_t take = 0 - (i > 0 ? BitOf(be, size, i) : 0);
      for (std::size_t j = 0; j < k; ++j) y[j] = (times_base[j] & take) | (y[j] & ~take);
    }
    if (i == 0) break;
    Reduced(mont, c, y);
    std::uint64_t one_difference = 0, minus_one_difference = 0;
    for (std::size_t j = 0; j < k; ++j) {
      one_difference |= c[j] ^ one[j];
      minus_one_difference |= c[j] ^ minus_one[j];
    }
    const std::uint64_t at_or_below_s = 0 - static_cast<std::uint64_t>(low_zero[i] & 1);
    const std::uint64_t bit = 0 - BitOf(be, size, i);
    passed |= at_or_below_s & ((bit & ZeroMask(one_difference)) | ZeroMask(minus_one_difference));
  }
  SecureWipe(one, sizeof one);
  SecureWipe(minus_one, sizeof minus_one);
  SecureWipe(base, sizeof base);
  SecureWipe(y, sizeof y);
  SecureWipe(times_base, sizeof times_base);
  SecureWipe(c, sizeof c);
  SecureWipe(limbs, sizeof limbs);
  SecureWipe(t, sizeof t);
  Declassify(passed);  // the round's verdict
  return passed != 0;
}

}  // namespace velt::digits

#endif
