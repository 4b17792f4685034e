// SHA-512 message digest (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/cpu.h"

namespace velt {

inline constexpr std::size_t kSHA512BlockSize = 128;
inline constexpr std::size_t kSHA512DigestSize = 64;

// A digest in progress: the eight chaining words.
struct SHA512State {
  std::uint64_t words[8];
};

// The compression paths, each giving the same result: the portable code;
// BMI2's rotations; the message schedule in 128-bit vector registers (AVX),
// one block at a time; the schedule of two blocks at once in 256-bit
// registers (AVX2), and the same with AVX-512VL's rotations (AVX-512); the
// ARMv8.2 SHA-512 instructions.
enum class SHA512Path : std::uint8_t { kAuto, kPortable, kBmi2, kAvx, kAvx2, kAvx512, kArmv8 };

inline constexpr PathNeeds<SHA512Path> kSHA512Paths[] = {
    {SHA512Path::kAvx512, cpu::kAvx512Vl | cpu::kAvx2 | cpu::kAvx | cpu::kBmi1 | cpu::kBmi2,
     "avx512"},
    {SHA512Path::kAvx2, cpu::kAvx2 | cpu::kAvx | cpu::kBmi1 | cpu::kBmi2, "avx2"},
    {SHA512Path::kAvx, cpu::kAvx | cpu::kSsse3 | cpu::kBmi1 | cpu::kBmi2, "avx"},
    {SHA512Path::kBmi2, cpu::kBmi2, "bmi2"},
    {SHA512Path::kArmv8, cpu::kArmSha512, "armv8"},
    {SHA512Path::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<SHA512Path>> PathTable(SHA512Path) noexcept {
  return kSHA512Paths;
}

void SHA512Init(SHA512State& state) noexcept;
// Compresses `blocks` consecutive 128-byte blocks into the chaining words.
void SHA512Compress(SHA512State& state, const std::uint8_t* data, std::size_t blocks,
                    SHA512Path path = SHA512Path::kAuto) noexcept;
// Pads the last `rest` (< 128) bytes of a message of `length` bytes, all
// before them compressed already, and writes the digest.
void SHA512Done(SHA512State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
                std::uint8_t digest[kSHA512DigestSize]) noexcept;

// The paths of their own files; call each only where Available(its path).
// Defined on x86 builds only.
void SHA512CompressBmi2(SHA512State& state, const std::uint8_t* data, std::size_t blocks) noexcept;
void SHA512CompressAvx(SHA512State& state, const std::uint8_t* data, std::size_t blocks) noexcept;
void SHA512CompressAvx2(SHA512State& state, const std::uint8_t* data, std::size_t blocks) noexcept;
void SHA512CompressAvx512(SHA512State& state, const std::uint8_t* data,
                          std::size_t blocks) noexcept;
// Defined on aarch64 builds only (sha512_armv8.cpp).
void SHA512CompressArmv8(SHA512State& state, const std::uint8_t* data, std::size_t blocks) noexcept;

}  // namespace velt
