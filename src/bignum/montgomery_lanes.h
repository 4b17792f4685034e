// Several exponentiations under one odd modulus side by side, one base per
// vector lane: digit i of every base sits in one vector (the vertical
// layout), so one instruction works on digit i of all of them. The exponent
// is the same for every lane, so the windows and the masked table scans are
// shared. The digits are 52 bits wide (the products of AVX-512 IFMA), the
// products almost-Montgomery (results below 2m, reduced once at the end).
//
// Lengths and lane counts are public; the bases, the exponent and the
// results decide no branch and no memory index.
#pragma once

#include <cstddef>
#include <cstdint>

#include <span>

#include "bignum/montgomery.h"
#include "support/cpu.h"

// The lane code needs 64-bit limbs and 128-bit products (its portable form
// takes 52 x 52-bit products in them): x86-64 without VELT_LIMB32. The
// Windows build leaves it out: its compiler spills 256- and 512-bit
// registers to a stack it does not align beyond 16 bytes. Elsewhere every
// base goes through the one-block engine.
#if defined(__x86_64__) && defined(__SIZEOF_INT128__) && !defined(VELT_LIMB32) && !defined(_WIN32)
#define VELT_LANES 1
#else
#define VELT_LANES 0
#endif

namespace velt {

// How the bases of a batch are raised: kPortable one at a time on the
// one-block engine (whose rows the Montgomery context chose), kIfma up to
// eight at once in 52-bit lanes with VPMADD52LUQ/HUQ.
enum class LanePath : std::uint8_t { kAuto, kPortable, kIfma };
inline constexpr PathNeeds<LanePath> kLanePaths[] = {
#if VELT_LANES
    {LanePath::kIfma, cpu::kAvx512Vl | cpu::kAvx512Ifma, "ifma"},
#endif
    {LanePath::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<LanePath>> PathTable(LanePath) noexcept {
  return kLanePaths;
}

// The most bases one call takes.
inline constexpr std::size_t kMaxLanes = 8;
// 52-bit digits of a number below 2^(8 kMontgomeryMaxBytes + 2), in whole
// groups of four (the kernels exist per group count).
inline constexpr std::size_t kLaneMaxDigits =
    4 * ((8 * kMontgomeryMaxBytes + 2 + 4 * 52 - 1) / (4 * 52));

// The modulus and its constants in 52-bit digits, beside the one-block
// engine's context (which must outlive it). All public.
struct MontgomeryLanes {
  const Montgomery* mont = nullptr;
  LanePath path = LanePath::kPortable;  // resolved
  std::size_t digits = 0;               // D, a multiple of 4, with 2^(52 D) >= 4 * 2^(64 n)
  unsigned window = 0;                  // the one-block engine's window width
  std::uint64_t m_inverse = 0;          // -1/m mod 2^52
  std::uint64_t m[kLaneMaxDigits] = {};
  std::uint64_t rr[kLaneMaxDigits] = {};   // 2^(104 D) mod m
  std::uint64_t one[kLaneMaxDigits] = {};  // 2^(52 D) mod m
};

// Sets up `lanes` over `mont` (set up, odd modulus). False when the path is
// not available here.
bool MontgomeryLanesSetup(MontgomeryLanes& lanes, const Montgomery& mont,
                          LanePath path = LanePath::kAuto) noexcept;

// One batch: results[i] = bases[i]^exponent mod m for i < count, each an
// n-limb array (n of the context); `exponent` null means 65537. Bases below
// R = 2^(kLimbBits n); results fully reduced, bit for bit those of
// ModularPower and PowerF4. A result may be its base.
struct LaneBatch {
  Limb* const* results;
  const Limb* const* bases;
  std::size_t count;
  const std::uint8_t* exponent;
  std::size_t exponent_size;
};

// The lanes a batch of `count` bases runs in at a time on the context's
// path: 1 means the one-block engine. A choice by counts only, and by which
// rows the one-block engine runs.
std::size_t LaneWidthFor(const MontgomeryLanes& lanes, std::size_t count) noexcept;

// Working memory, in bytes, of PowerInLanes up to `width` lanes, and of
// PowerLanes for batches whose LaneWidthFor is at most `width`; with a
// private exponent (`with_table`) or 65537. It aligns the memory itself.
std::size_t PowerLanesScratchBytes(const MontgomeryLanes& lanes, bool with_table,
                                   std::size_t width = kMaxLanes) noexcept;

// Raises the batch (count 1 .. kMaxLanes): in groups of LaneWidthFor lanes,
// a group of one on the one-block engine. `scratch` holds
// PowerLanesScratchBytes bytes; it holds secrets afterwards (the caller
// wipes it).
void PowerLanes(const MontgomeryLanes& lanes, const LaneBatch& batch, void* scratch) noexcept;

// The lane kernels themselves, for the tests and the constant-time checks:
// the batch (count <= width) in exactly `width` lanes, width 2, 4 or 8. On
// kPortable this is the plain C++ form of the IFMA code (the same digits,
// products, carries and table scan), slower than the one-block engine and
// kept as its twin. False when `path` has no such width here.
bool PowerInLanes(const MontgomeryLanes& lanes, LanePath path, std::size_t width,
                  const LaneBatch& batch, void* scratch) noexcept;

}  // namespace velt
