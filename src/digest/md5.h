// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

inline constexpr std::size_t kMD5BlockSize = 64;
inline constexpr std::size_t kMD5DigestSize = 16;

// A digest in progress: the four chaining words.
struct MD5State {
  std::uint32_t words[4];
};

void MD5Init(MD5State& state) noexcept;
// Compresses `blocks` consecutive 64-byte blocks into the chaining words.
void MD5Compress(MD5State& state, const std::uint8_t* data, std::size_t blocks) noexcept;
// Pads the last `rest` (< 64) bytes of a message of `length` bytes, all
// before them compressed already, and writes the digest.
void MD5Done(MD5State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
             std::uint8_t digest[kMD5DigestSize]) noexcept;

}  // namespace velt
