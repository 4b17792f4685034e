// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

#include "velt_crypt.h"

namespace velt {

inline constexpr std::size_t kMD5BlockSize = 64;
inline constexpr std::size_t kMD5DigestSize = 16;

// Compresses `blocks` consecutive 64-byte blocks into the chaining words.
void MD5Compress(std::uint32_t state[4], const std::uint8_t* data, std::size_t blocks) noexcept;

// The digest of `length` bytes, in RFC 1321 byte order.
void MD5Digest(const std::uint8_t* data, std::size_t length,
               std::uint8_t digest[kMD5DigestSize]) noexcept;

// 32 uppercase hexadecimal digits and a NUL: 33 bytes.
CryptStatus MD5EncryptText(const char* text, char* output) noexcept;

}  // namespace velt
