// Explicit-endian loads and stores; never pointer casts.
#pragma once

#include <cstdint>

namespace velt {

// Reads four bytes at any alignment: 12 34 56 78 (hex) gives 0x12345678 whatever the host's byte
// order.
inline std::uint32_t LoadBE32(const std::uint8_t* p) noexcept {
  // Each byte is widened before its shift; promoted only to int, 0x80 or more shifted by 24 would
  // reach the sign bit.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline void StoreBE32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
// The first byte is the lowest here: 12 34 56 78 gives 0x78563412.
inline std::uint32_t LoadLE32(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint64_t LoadBE64(const std::uint8_t* p) noexcept {
  // The high half must be 64 bits wide before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  return (std::uint64_t{LoadBE32(p)} << 32) | LoadBE32(p + 4);
}
inline void StoreBE64(std::uint8_t* p, std::uint64_t v) noexcept {
  StoreBE32(p, static_cast<std::uint32_t>(v >> 32));
  StoreBE32(p + 4, static_cast<std::uint32_t>(v));
}
inline std::uint64_t LoadLE64(const std::uint8_t* p) noexcept {
  return std::uint64_t{LoadLE32(p)} | (std::uint64_t{LoadLE32(p + 4)} << 32);
}
inline void StoreLE64(std::uint8_t* p, std::uint64_t v) noexcept {
  StoreLE32(p, static_cast<std::uint32_t>(v));
  StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline constexpr std::uint32_t RotR32(std::uint32_t v, unsigned n) noexcept {
  // Masking both counts keeps n = 0 from shifting by 32: both become 0 and v comes back unchanged.
  // Larger counts wrap, so 40 rotates by 8.
  return (v >> (n & 31u)) | (v << ((32u - n) & 31u));
}
inline constexpr std::uint32_t RotL32(std::uint32_t v, unsigned n) noexcept {
  return (v << (n & 31u)) | (v >> ((32u - n) & 31u));
}
inline constexpr std::uint64_t RotR64(std::uint64_t v, unsigned n) noexcept {
  return (v >> (n & 63u)) | (v << ((64u - n) & 63u));
}

}  // namespace velt
