// What every text interface shares: a text as a measured span of bytes, and
// the final copy into the caller's buffer.
#pragma once

#include <string.h>  // strnlen
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace velt {

// A text argument after measuring: its bytes before the NUL.
using Text = std::span<const std::uint8_t>;

inline std::size_t TextLength(const char* text) noexcept {
  return std::strlen(text);
}

// The length of a NUL-terminated text, or `max` when none of its first `max`
// bytes is the NUL; reads no byte past the NUL.
inline std::size_t TextLengthUpTo(const char* text, std::size_t max) noexcept {
  return strnlen(text, max);
}

inline const std::uint8_t* TextBytes(const char* text) noexcept {
  return reinterpret_cast<const std::uint8_t*>(text);
}

// Measures a NUL-terminated text.
inline Text TextOf(const char* text) noexcept {
  return Text(TextBytes(text), TextLength(text));
}

// The last step of every successful call: the result leaves the working
// buffer for the caller's. memmove, since the caller's buffer may be the
// memory of an input (already copied by then).
inline void CopyOut(char* output, const void* result, std::size_t size) noexcept {
  std::memmove(output, result, size);
}

// The output rule of the decryptions that stop at the first zero byte: the
// bytes before it (all n when there is none) and a NUL. `bytes` has room for
// n + 1 bytes; byte n is overwritten.
inline void CopyOutVisible(char* output, std::uint8_t* bytes, std::size_t n) noexcept {
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, n));
  const std::size_t visible = zero != nullptr ? static_cast<std::size_t>(zero - bytes) : n;
  bytes[visible] = 0;
  CopyOut(output, bytes, visible + 1);
}

}  // namespace velt
