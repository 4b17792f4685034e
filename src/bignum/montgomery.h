// Montgomery arithmetic on fixed-length arrays of limbs for one odd modulus
// of up to 4096 bits, and modular exponentiation on it. Lengths (limb counts,
// exponent lengths) are public and may decide anything; the values of
// operands, exponents and results decide no branch and no memory index.
#pragma once

#include <cstddef>
#include <cstdint>

#include <span>

#include "bignum/limb.h"
#include "support/cpu.h"

namespace velt {

inline constexpr std::size_t kMontgomeryMaxBytes = 512;
inline constexpr std::size_t kMontgomeryMaxLimbs = kMontgomeryMaxBytes / kLimbBytes;
// 52-bit digits of the powers on the IFMA path: whole groups of four, at least
// two bits more than the limbs (bignum/montgomery_digits.h).
inline constexpr std::size_t kMontgomeryMaxDigits = 80;

// How the limb products are computed: chosen at run time (kAuto), portable
// C++, or MULX with the two carry chains of ADX (x86-64 with 64-bit limbs);
// kIfma takes the products and squares of kAdx and runs the powers on 52-bit
// digits with AVX-512 IFMA (bignum/montgomery_digits.h). The Windows build
// leaves it out: its compiler spills 256-bit registers to a stack it does not
// align to 32 bytes.
enum class MontgomeryPath : std::uint8_t { kAuto, kPortable, kAdx, kIfma };
inline constexpr PathNeeds<MontgomeryPath> kMontgomeryPaths[] = {
#if defined(__x86_64__) && !defined(VELT_LIMB32) && !defined(_WIN32)
    {MontgomeryPath::kIfma, cpu::kAvx512Vl | cpu::kAvx512Ifma | cpu::kBmi2 | cpu::kAdx, "ifma"},
#endif
#if defined(__x86_64__) && !defined(VELT_LIMB32)
    {MontgomeryPath::kAdx, cpu::kBmi2 | cpu::kAdx, "adx"},
#endif
    {MontgomeryPath::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<MontgomeryPath>> PathTable(MontgomeryPath) noexcept {
  return kMontgomeryPaths;
}

// One odd modulus and its constants. The modulus is public.
struct Montgomery {
  std::size_t n = 0;              // limbs
  Limb m[kMontgomeryMaxLimbs];    // the modulus
  Limb one[kMontgomeryMaxLimbs];  // R mod m, R = 2^(kLimbBits n): 1 in Montgomery form
  Limb rr[kMontgomeryMaxLimbs];   // R^2 mod m
  Limb m_inverse = 0;             // -1/m mod 2^kLimbBits
  bool adx = false;               // the rows with MULX and ADX
  bool ifma = false;              // the powers on 52-bit digits with AVX-512 IFMA
  // For the powers on 52-bit digits (set up on that path only): the modulus
  // in digits, R R' mod m for R' = 2^(52 digits), and -1/m mod 2^52.
  std::uint64_t digit_m[kMontgomeryMaxDigits];
  Limb digit_rr[kMontgomeryMaxLimbs];
  std::uint64_t digit_m_inverse = 0;
};

// The limbs that hold `bytes` bytes.
constexpr std::size_t LimbsFor(std::size_t bytes) noexcept {
  return (bytes + kLimbBytes - 1) / kLimbBytes;
}

// Big-endian bytes to n limbs (zeros above) and back at exactly `size`
// bytes; the limbs must hold them. No branch on the values.
void LimbsFromBytes(Limb* limbs, std::size_t n, const std::uint8_t* bytes,
                    std::size_t size) noexcept;
void LimbsToBytes(std::uint8_t* bytes, std::size_t size, const Limb* limbs) noexcept;

// Sets up `mont` for the odd modulus in `size` big-endian bytes (1 to 512).
// False, and nothing set up, for an even modulus or a wrong size, or when the
// path is not available. R mod m and R^2 mod m come from one long division,
// whose steps branch on the modulus: for a PUBLIC modulus only (an RSA key's).
bool MontgomerySetup(Montgomery& mont, const std::uint8_t* modulus, std::size_t size,
                     MontgomeryPath path = MontgomeryPath::kAuto) noexcept;

// The same for a SECRET modulus (a prime candidate of key generation): the
// constants from a fixed chain of doublings and Montgomery squares, no branch
// and no index on the modulus but on its bit length, which is public; its
// scratch is wiped. The caller wipes `mont` when it is done.
bool MontgomerySetupSecret(Montgomery& mont, const std::uint8_t* modulus, std::size_t size,
                           MontgomeryPath path = MontgomeryPath::kAuto) noexcept;

// r = u mod m (k limbs) by the long division that MontgomerySetup runs, on
// the rows of `path`, for u of `u_limbs` limbs (k to 2 kMontgomeryMaxLimbs +
// 1) and m of k limbs (2 to kMontgomeryMaxLimbs) whose top limb is not zero.
// False, and r untouched, otherwise. Public values only.
bool RemainderLimbs(Limb* r, const Limb* u, std::size_t u_limbs, const Limb* m, std::size_t k,
                    MontgomeryPath path = MontgomeryPath::kAuto) noexcept;

// Bits [at, at + width) of the big-endian number `be` of `size` bytes, the
// lowest first: an exponent's window. Only the positions decide anything, so
// the bits may be secret.
inline unsigned WindowAt(const std::uint8_t* be, std::size_t size, std::size_t at,
                         unsigned width) noexcept {
  unsigned v = 0;
  for (unsigned k = 0; k < width; ++k) {
    const std::size_t bit = at + k;
    v |= static_cast<unsigned>((be[size - 1 - bit / 8] >> (bit % 8)) & 1) << k;
  }
  return v;
}

// All ones when a > m, else zero (a has n limbs).
Limb GreaterThanModulus(const Montgomery& mont, const Limb* a) noexcept;

// r = a - b over n limbs; returns the borrow out (0 or 1).
Limb SubtractLimbs(Limb* r, const Limb* a, const Limb* b, std::size_t n) noexcept;
// r = mask ? a : b, limb by limb (mask all ones or zero).
void SelectLimbs(Limb* r, Limb mask, const Limb* a, const Limb* b, std::size_t n) noexcept;

// r = a + b mod m, for a and b below m; r may be a or b. `scratch` holds n
// limbs.
void AddModulo(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b,
               Limb* scratch) noexcept;

// All ones when a and b (n limbs) are equal, else zero.
Limb EqualLimbs(const Limb* a, const Limb* b, std::size_t n) noexcept;

// Limbs of scratch that the products need: 2n + 1.
constexpr std::size_t MontgomeryProductScratch(std::size_t n) noexcept {
  return 2 * n + 1;
}

// r = a b / R mod m, for a < R and b < m; r may be a or b. t: product scratch.
void MontgomeryMultiply(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b,
                        Limb* t) noexcept;
// r = a^2 / R mod m, for a < m; r may be a.
void MontgomerySquare(const Montgomery& mont, Limb* r, const Limb* a, Limb* t) noexcept;

// The window width and scratch (in limbs) of ModularPower for an exponent of
// `exponent_size` bytes.
unsigned PowerWindowBits(std::size_t n) noexcept;
std::size_t ModularPowerScratch(std::size_t n) noexcept;

// r = base^exponent mod m with a fixed window over all 8 * exponent_size bits
// of the big-endian exponent: every window multiplies, and the table entry
// is read by a masked scan of the whole table. base < R (base = m gives 0);
// exponent 0 gives 1 mod m. `scratch` holds ModularPowerScratch(n) limbs.
void ModularPower(const Montgomery& mont, Limb* r, const Limb* base, const std::uint8_t* exponent,
                  std::size_t exponent_size, Limb* scratch) noexcept;

// r = base^65537 mod m (the public exponent; base < R). `scratch` holds
// MontgomeryProductScratch(n) + n limbs.
void PowerF4(const Montgomery& mont, Limb* r, const Limb* base, Limb* scratch) noexcept;

// The portable row kernel: t[0..n) += a * b[0..n); returns the limb carried
// out (n >= 1). The ADX one is in bignum/montgomery_adx.h.
Limb PortableRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept;

}  // namespace velt
