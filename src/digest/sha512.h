// SHA-512 message digest (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "velt_crypt.h"

namespace velt {

inline constexpr std::size_t kSHA512BlockSize = 128;
inline constexpr std::size_t kSHA512DigestSize = 64;

// Compresses `blocks` consecutive 128-byte blocks into the chaining words,
// on the fastest path the CPU has (checked at run time): the vector message
// schedule with BMI2's rotations in the rounds, BMI2's rotations alone, or the
// portable code, which the second form always runs.
void SHA512Compress(std::uint64_t state[8], const std::uint8_t* data, std::size_t blocks) noexcept;
void SHA512CompressPortable(std::uint64_t state[8], const std::uint8_t* data,
                            std::size_t blocks) noexcept;

// The compression paths, each giving the same result; a path is usable only
// where SHA512PathAvailable says so (the portable one always is).
enum class SHA512Path { kPortable, kBmi2, kVector };
bool SHA512PathAvailable(SHA512Path path) noexcept;
void SHA512CompressWith(SHA512Path path, std::uint64_t state[8], const std::uint8_t* data,
                        std::size_t blocks) noexcept;

// A digest in progress: the eight chaining words.
struct SHA512State {
  std::uint64_t words[8];
};

void SHA512Start(SHA512State& state) noexcept;
// Pads the last `rest` (< 128) bytes of a message of `length` bytes, all
// before them compressed already, and writes the digest.
void SHA512Finish(SHA512State& state, const std::uint8_t* tail, std::size_t rest,
                  std::size_t length, std::uint8_t digest[kSHA512DigestSize]) noexcept;

// The digest of `length` bytes: the eight chaining words, big-endian.
void SHA512Digest(const std::uint8_t* data, std::size_t length,
                  std::uint8_t digest[kSHA512DigestSize]) noexcept;

// 128 uppercase hexadecimal digits and a NUL: 129 bytes.
CryptStatus SHA512EncryptText(const char* text, char* output) noexcept;

}  // namespace velt
