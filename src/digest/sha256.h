// SHA-256 (FIPS 180-2): the internal incremental hash behind the random
// generator's pool and the OAEP-style padding. Not exported.
#pragma once

#include <cstdint>
#include <span>

#include "support/cpu.h"

namespace velt {

// One running hash, held by its user. Between calls `fill` is below 64 and
// `bit_count` is a multiple of 512.
struct SHA256State {
  std::uint64_t bit_count;    // message bits compressed so far
  std::uint32_t chaining[8];  // H0..H7
  std::uint32_t fill;         // bytes waiting in `buffer`
  std::uint8_t buffer[64];
};

inline constexpr std::uint32_t kSHA256DigestSize = 32;

enum class SHA256Path : std::uint8_t { kAuto, kPortable, kShaNi, kArmv8 };

inline constexpr PathNeeds<SHA256Path> kSHA256Paths[] = {
    {SHA256Path::kShaNi, cpu::kShaNi | cpu::kSse41 | cpu::kSsse3, "sha-ni"},
    {SHA256Path::kArmv8, cpu::kArmSha2, "armv8"},
    {SHA256Path::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<SHA256Path>> PathTable(SHA256Path) noexcept {
  return kSHA256Paths;
}

void SHA256Init(SHA256State& state) noexcept;
// Feeds `length` bytes; any split of a message gives the same digest.
void SHA256Process(SHA256State& state, const std::uint8_t* data, std::uint32_t length) noexcept;
// Finishes and writes the 32-byte digest; the state must be initialised again
// before another use.
void SHA256Done(SHA256State& state, std::uint8_t digest[32]) noexcept;
// Compresses one 64-byte block into the chaining words (bit_count and the
// buffer are the caller's to keep).
void SHA256Compress(SHA256State& state, const std::uint8_t block[64],
                    SHA256Path path = SHA256Path::kAuto) noexcept;

// The SHA-instruction path (sha256_shani.cpp); call only where
// Available(SHA256Path::kShaNi). Defined on x86 builds only.
void SHA256CompressShaNi(SHA256State& state, const std::uint8_t block[64]) noexcept;
// The ARMv8 SHA-256 instructions' path (sha256_armv8.cpp); call only where
// Available(SHA256Path::kArmv8). Defined on aarch64 builds only.
void SHA256CompressArmv8(SHA256State& state, const std::uint8_t block[64]) noexcept;

}  // namespace velt
