// SHA-512 message digest (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "velt_crypt.h"

namespace velt {

inline constexpr std::size_t kSHA512BlockSize = 128;
inline constexpr std::size_t kSHA512DigestSize = 64;

// Compresses `blocks` consecutive 128-byte blocks into the chaining words.
void SHA512Compress(std::uint64_t state[8], const std::uint8_t* data, std::size_t blocks) noexcept;

// The digest of `length` bytes: the eight chaining words, big-endian.
void SHA512Digest(const std::uint8_t* data, std::size_t length,
                  std::uint8_t digest[kSHA512DigestSize]) noexcept;

// 128 uppercase hexadecimal digits and a NUL: 129 bytes.
CryptStatus SHA512EncryptText(const char* text, char* output) noexcept;

}  // namespace velt
