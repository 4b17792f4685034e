#include "rsa/miller_rabin.h"

#include "bignum/declassify.h"
#include "bignum/montgomery_digits.h"
#include "support/wipe.h"

namespace velt {

namespace {

// Limbs of the smallest candidate whose rounds run on 52-bit digits.
constexpr std::size_t kDigitRoundsFrom = 24;

// Everything one test needs, on the stack and wiped once at the end: the
// candidate is a secret prime whenever it passes.
struct Workspace {
  Montgomery mont;
  Limb minus_one[kMontgomeryMaxLimbs];  // n - 1 in Montgomery form: n - (R mod n)
  Limb base[kMontgomeryMaxLimbs];       // the base in Montgomery form
  Limb y[kMontgomeryMaxLimbs];          // the running power
  Limb times_base[kMontgomeryMaxLimbs];
  Limb scratch[kMontgomeryMaxLimbs];
  Limb product[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
  // low_zero[i]: all ones when bits 0 to i - 1 of n - 1 are all zero, that is
  // when i is at most the number of factors 2 of n - 1.
  std::uint8_t low_zero[8 * kMontgomeryMaxBytes];
};

Limb BitOf(const std::uint8_t* be, std::size_t size, std::size_t i) noexcept {
  return static_cast<Limb>((be[size - 1 - i / 8] >> (i % 8)) & 1);
}

// The width in limbs: N when it is fixed (the loops then unroll), else the
// modulus's.
template <std::size_t N>
std::size_t Width(const Workspace& w) noexcept {
  return N != 0 ? N : w.mont.n;
}

// r = a + b mod n for a and b below n; r may be a or b.
template <std::size_t N>
void AddMod(Workspace& w, Limb* r, const Limb* a, const Limb* b) noexcept {
  const std::size_t n = Width<N>(w);
  Limb carry = 0, borrow = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < n; ++i) {
    const WideLimb s = static_cast<WideLimb>(a[i]) + b[i] + carry;
    r[i] = LowLimb(s);
    carry = HighLimb(s);
    const WideLimb d = static_cast<WideLimb>(r[i]) - w.mont.m[i] - borrow;
    w.scratch[i] = LowLimb(d);
    borrow = HighLimb(d) & 1;
  }
  const Limb take = LimbMask(carry | (borrow ^ 1));
#pragma GCC unroll 8
  for (std::size_t i = 0; i < n; ++i) r[i] = (w.scratch[i] & take) | (r[i] & ~take);
}

// r = x b mod n for a small public b >= 1, Horner over the bits of b; r and
// x must differ. In Montgomery form as well: (xR) b = (xb)R.
template <std::size_t N>
void MultiplySmall(Workspace& w, Limb* r, const Limb* x, std::uint32_t b) noexcept {
  const std::size_t n = Width<N>(w);
#pragma GCC unroll 8
  for (std::size_t i = 0; i < n; ++i) r[i] = x[i];
  int bit = 31 - __builtin_clz(b);
  while (--bit >= 0) {
    AddMod<N>(w, r, r, r);
    if ((b >> bit) & 1) AddMod<N>(w, r, r, x);
  }
}

// One round with base b; true when n passes. n - 1 = d 2^s: after the bits
// of n - 1 from the top down to bit i, y = b^((n - 1) >> i), which for i <= s
// is b^(d 2^(s - i)). n passes when y = 1 at i = s or y = -1 at some i from s
// down to 1; both are noted by masks at every i.
template <std::size_t N>
bool Round(Workspace& w, const std::uint8_t* be, std::size_t size, std::size_t top,
           std::uint32_t b) noexcept {
  const std::size_t n = Width<N>(w);
  MultiplySmall<N>(w, w.base, w.mont.one, b);
  Limb* y = w.y;
  for (std::size_t i = 0; i < n; ++i) y[i] = w.base[i];
  Limb passed = 0;
  for (std::size_t i = top;; --i) {
    if (i < top) {
      MontgomerySquare(w.mont, y, y, w.product);
      MultiplySmall<N>(w, w.times_base, y, b);
      const Limb take = LimbMask(i > 0 ? BitOf(be, size, i) : 0);
#pragma GCC unroll 8
      for (std::size_t k = 0; k < n; ++k) y[k] = (w.times_base[k] & take) | (y[k] & ~take);
    }
    if (i == 0) break;
    Limb one_difference = 0, minus_one_difference = 0;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < n; ++k) {
      one_difference |= y[k] ^ w.mont.one[k];
      minus_one_difference |= y[k] ^ w.minus_one[k];
    }
    const Limb at_or_below_s = static_cast<Limb>(0) - static_cast<Limb>(w.low_zero[i] & 1);
    const Limb bit = LimbMask(BitOf(be, size, i));
    passed |=
        at_or_below_s & ((bit & LimbZeroMask(one_difference)) | LimbZeroMask(minus_one_difference));
  }
  Declassify(passed);  // the round's verdict
  return passed != 0;
}

bool RoundOf(Workspace& w, const std::uint8_t* be, std::size_t size, std::size_t top,
             std::uint32_t b) noexcept {
#if VELT_DIGITS_IFMA
  if (w.mont.ifma) {
    return digits::MillerRabinRound(vec::kIfmaKernels, w.mont, be, size, top, b, w.low_zero);
  }
#endif
  switch (w.mont.n) {
    case 1:
      return Round<1>(w, be, size, top, b);
    case 2:
      return Round<2>(w, be, size, top, b);
    case 4:
      return Round<4>(w, be, size, top, b);
    case 8:
      return Round<8>(w, be, size, top, b);
    default:
      return Round<0>(w, be, size, top, b);
  }
}

}  // namespace

bool MillerRabinPasses(const std::uint8_t* candidate, std::size_t size, const std::uint32_t* bases,
                       std::size_t count, MontgomeryPath path) noexcept {
  Workspace w;
  // The rounds on 52-bit digits (the IFMA path) take two products a bit where
  // the limb rows take a square and a few additions: they pay from about
  // 1536-bit candidates on (the primes of 3072-bit keys), below which the
  // candidate stays on the limb rows.
  if (Resolve(path) == MontgomeryPath::kIfma && LimbsFor(size) < kDigitRoundsFrom) {
    path = MontgomeryPath::kAdx;
  }
  // The candidate is secret: the setup without a branch on it.
  if (!MontgomerySetupSecret(w.mont, candidate, size, path)) return false;
  const std::size_t n = w.mont.n;
  Limb zero[kMontgomeryMaxLimbs] = {};
  // n - (R mod n) = (n - 1) R mod n; computed as 0 - (R mod n) + n.
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WideLimb d = static_cast<WideLimb>(zero[i]) - w.mont.one[i] - borrow;
    w.scratch[i] = LowLimb(d);
    borrow = HighLimb(d) & 1;
  }
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WideLimb s = static_cast<WideLimb>(w.scratch[i]) + w.mont.m[i] + carry;
    w.minus_one[i] = LowLimb(s);
    carry = HighLimb(s);
  }
  // Bit 0 of n - 1 is zero, the others are those of n.
  std::uint8_t zeros = 1;
  for (std::size_t i = 0; i < 8 * size; ++i) {
    w.low_zero[i] = zeros;
    const std::uint8_t bit = i == 0 ? 0 : static_cast<std::uint8_t>(BitOf(candidate, size, i));
    zeros = static_cast<std::uint8_t>(zeros & (bit ^ 1));
  }
  // The top bit of n, and of n - 1: public (key generation sets it).
  std::size_t top = 8 * size - 1;
  while (top > 0 && BitOf(candidate, size, top) == 0) --top;
  bool passed = true;
  for (std::size_t k = 0; k < count && passed; ++k) {
    passed = RoundOf(w, candidate, size, top, bases[k]);
  }
  WipeRecord(w);
  return passed;
}

bool FixedMillerRabin(const mp_int* candidate, const std::uint32_t* bases, std::size_t count,
                      bool& passed, MontgomeryPath path) noexcept {
  if (candidate->sign != MP_ZPOS || candidate->used == 0 || (candidate->dp[0] & 1) == 0) {
    return false;
  }
  const int bits = mp_count_bits(candidate);
  if (bits <= 32 || bits > static_cast<int>(8 * kMontgomeryMaxBytes)) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (bases[k] < 2) return false;
  }
  std::uint8_t bytes[kMontgomeryMaxBytes];
  const std::size_t size = mp_ubin_size(candidate);
  std::size_t written = 0;
  if (mp_to_ubin(candidate, bytes, size, &written) != MP_OKAY) return false;
  passed = MillerRabinPasses(bytes, size, bases, count, path);
  SecureWipe(bytes, sizeof bytes);
  return true;
}

}  // namespace velt
