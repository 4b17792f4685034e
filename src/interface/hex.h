// The hexadecimal text codec shared by every interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// The nibble value of one character: '0'-'9', 'A'-'F' and 'a'-'f' give their
// digit values; every other character gives the low four bits of the same
// arithmetic (bytes 0x80 and above count as signed, hence "not above '9'").
constexpr std::uint8_t HexNibble(std::uint8_t c) noexcept {
  return static_cast<std::uint8_t>((c < 0x3A || c >= 0x80 ? c - 0x30 : c - 0x37) & 0x0F);
}

// Writes 2n uppercase digits (high nibble first) and a NUL: 2n + 1 bytes.
void HexEncode(const std::uint8_t* bytes, std::size_t n, char* text) noexcept;

// Reads 2m characters into m bytes. Never fails: no character is rejected.
void HexDecode(const char* text, std::size_t m, std::uint8_t* bytes) noexcept;

}  // namespace velt
