// SHA-256 (FIPS 180-2): the internal incremental hash behind the random
// generator's pool and the OAEP-style padding. Not exported.
#pragma once

#include <cstdint>

#include "velt_crypt.h"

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

void SHA256Init(SHA256State& state) noexcept;
// Feeds `length` bytes; any split of a message gives the same digest.
void SHA256Process(SHA256State& state, const std::uint8_t* data, std::uint32_t length) noexcept;
// Finishes and writes the 32-byte digest; the state must be initialised again
// before another use.
void SHA256Done(SHA256State& state, std::uint8_t digest[32]) noexcept;
// Compresses one 64-byte block into the chaining words.
void SHA256Compress(SHA256State& state, const std::uint8_t block[64]) noexcept;

// The digest of a whole buffer. STATUS_OK, or STATUS_NO_MEMORY (nothing
// written) when the working state cannot be allocated.
CryptStatus SHA256Hash(const std::uint8_t* data, std::uint32_t length,
                       std::uint8_t digest[32]) noexcept;

}  // namespace velt
