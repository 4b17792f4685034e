// The engine's powers on 52-bit digits, as AVX-512 IFMA multiplies them: a
// residue is k = 4q digits of 52 bits in 64-bit words (the low 52 bits of
// each 52 x 52-bit product and the high 52 bits come from two instructions),
// with R' = 2^(52 k) chosen at least four times the modulus: k covers the
// limbs and two bits more, in whole groups of four (one 256-bit register).
//
// The product is the almost-Montgomery one: a b / R' mod m for a, b < 2m,
// left below 2m without a final subtraction (4m <= R' keeps it there). Each
// step takes one digit of a: it adds that digit times b and the multiple q of
// m that clears the lowest digit, then moves the sums down one digit. The
// sums stay unnormalised (below 2^61 at 80 digits) until the end, where the
// carries between digits are resolved at once: a first pass moves each
// digit's bits above 52 into the next, which leaves at most a carry of one
// per digit; the digits that generate one (above 2^52 - 1) and those that
// pass one on (exactly 2^52 - 1) then give every carry by one addition of
// bit masks, a carry-lookahead.
//
// The kernels (one product, one table read) exist per width q and come in
// sets (Kernels): AVX-512 IFMA (bignum/montgomery_ifma.cpp) and the portable
// twin of the same algorithm that the constant-time checks run. The drivers
// here (the window table, the windows, conversions in and out) are portable
// and shared by both. Secrets decide no branch and no memory index anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bignum/montgomery.h"

#if defined(__SIZEOF_INT128__) && !defined(VELT_LIMB32)
#define VELT_DIGITS 1
#else
#define VELT_DIGITS 0
#endif
// The IFMA kernels: x86-64 outside Windows (see MontgomeryPath::kIfma).
#if VELT_DIGITS && defined(__x86_64__) && !defined(_WIN32)
#define VELT_DIGITS_IFMA 1
#else
#define VELT_DIGITS_IFMA 0
#endif

namespace velt::digits {

inline constexpr unsigned kBits = 52;
inline constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;

// Groups of four digits for n 64-bit limbs: 4q digits hold 64n + 2 bits.
constexpr std::size_t Quads(std::size_t n) noexcept {
  return (64 * n + 2 + 4 * kBits - 1) / (4 * kBits);
}
inline constexpr std::size_t kMaxQuads = kMontgomeryMaxDigits / 4;
#if VELT_DIGITS
static_assert(Quads(kMontgomeryMaxLimbs) == kMaxQuads);
#endif

// The kernels of one width q (k = 4q digits). Digits in, digits out, all
// normalised (below 2^52).
struct Kernels {
  // r = a b / R' mod m, almost: below 2m for a, b < 2m (or a < 2m and b below
  // R' / 4). r may be a or b. The values come through pointers only (the
  // machine-code check treats every number passed by value as a secret).
  void (*multiply)(std::uint64_t* r, const std::uint64_t* a, const std::uint64_t* b,
                   const std::uint64_t* m, const std::uint64_t* m_inverse) noexcept;
  // r = the entry *index of the table [table, end) of entries of k digits,
  // reading every entry.
  void (*read_entry)(std::uint64_t* r, const std::uint64_t* table, const std::uint64_t* end,
                     const std::uint64_t* index) noexcept;
};

// A set of kernels, one per width: width[q - 1].
struct KernelSet {
  Kernels width[kMaxQuads];
};

#if VELT_DIGITS
// The digit constants of `mont` (digit_m, digit_rr, digit_m_inverse), from
// its modulus and R^2 mod m. The modulus may be secret: no branch on it.
void Setup(Montgomery& mont) noexcept;

// Limbs of scratch that Power needs.
std::size_t PowerScratch(std::size_t n) noexcept;

// ModularPower and PowerF4 (bignum/montgomery.h) on one set of kernels, with
// the same window and the same results.
void Power(const KernelSet& kernels, const Montgomery& mont, Limb* r, const Limb* base,
           const std::uint8_t* exponent, std::size_t exponent_size, Limb* scratch) noexcept;
void PowerF4(const KernelSet& kernels, const Montgomery& mont, Limb* r, const Limb* base) noexcept;

// One Miller-Rabin round with base b on the odd candidate m of `mont` (its
// `size` big-endian bytes in `be`, its top bit at `top`), the same steps and
// the same verdict as the limb rounds (rsa/miller_rabin.cpp): low_zero[i] is
// 1 when the bits 0 to i - 1 of m - 1 are all zero. The candidate is secret;
// only the verdict is public.
bool MillerRabinRound(const KernelSet& kernels, const Montgomery& mont, const std::uint8_t* be,
                      std::size_t size, std::size_t top, std::uint32_t b,
                      const std::uint8_t* low_zero) noexcept;

// n limbs to k digits, and k digits (below 2^(64n)) to n limbs.
void ToDigits(std::uint64_t* d, std::size_t k, const Limb* x, std::size_t n) noexcept;
void FromDigits(Limb* x, std::size_t n, const std::uint64_t* d, std::size_t k) noexcept;
#endif

}  // namespace velt::digits

#if VELT_DIGITS_IFMA
namespace velt::vec {
// The AVX-512 IFMA kernels (bignum/montgomery_ifma.cpp); they run only where
// Available(MontgomeryPath::kIfma).
extern const digits::KernelSet kIfmaKernels;
}  // namespace velt::vec
#endif
