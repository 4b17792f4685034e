// The block-text rules of the three block-cipher interfaces: the rounded
// length, padding with the counting bytes 0, 1, 2, ... and key stretching with
// runs of 0xFF down to 0x80.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velt {

// R(X, B): B when X < B, X when X is a positive multiple of B, otherwise X
// rounded up to the next multiple of B. Returns false on size_t overflow.
inline bool RoundedLength(std::size_t x, std::size_t block, std::size_t& out) noexcept {
  if (x < block) {
    out = block;
    return true;
  }
  const std::size_t rem = x % block;
  if (rem == 0) {
    out = x;
    return true;
  }
  return !__builtin_add_overflow(x - rem, block, &out);
}

// Fills padded[0 .. padded_length) with the text (length L <= padded_length)
// followed by the bytes 0, 1, 2, ... up to padded_length. The caller passes
// padded_length = R(L, B); for L = 0 that is one whole block of padding.
void PadPlainText(const std::uint8_t* text, std::size_t length, std::uint8_t* padded,
                  std::size_t padded_length) noexcept;

// Fills stretched[0 .. W] (W + 1 bytes): the key (K <= W bytes), then the run
// 0xFF, 0xFE, ..., 0x80 restarted every 128 bytes, cut at W; byte W is zero.
void StretchKey(const std::uint8_t* key, std::size_t key_length, std::uint8_t* stretched,
                std::size_t working_length) noexcept;

// The byte at position p >= K of any stretched key of length K.
constexpr std::uint8_t StretchByte(std::size_t p, std::size_t key_length) noexcept {
  return static_cast<std::uint8_t>(0xFF - ((p - key_length) % 128));
}

}  // namespace velt
