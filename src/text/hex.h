// The hexadecimal text codec: bytes to uppercase digits and back. Digits are
// computed, never looked up, so that a secret byte (a digest, a private
// exponent) decides no memory index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/cpu.h"

namespace velt {

// The digit of a nibble value 0-15: '0'-'9', then 'A'-'F'.
constexpr char HexDigit(unsigned nibble) noexcept {
  // 9 - n wraps round for n above 9, leaving 7 in the low bits after the shift.
  return static_cast<char>(nibble + '0' + (((9u - nibble) >> 8) & 7u));
}

// The nibble value of one character: '0'-'9', 'A'-'F' and 'a'-'f' give their
// digit values; every other character gives the low four bits of the same
// arithmetic: 0x37 off a character from 0x3A to 0x7F, 0x30 off every other
// (bytes 0x80 and above count as signed, hence "not above '9'").
constexpr std::uint8_t HexNibble(std::uint8_t c) noexcept {
  const unsigned x = c;
  const unsigned above_nine = (0x39u - x) >> 31;  // 1 when x > '9'
  const unsigned below_80 = (x - 0x80u) >> 31;    // 1 when x < 0x80
  return static_cast<std::uint8_t>((x - 0x30u - 7u * (above_nine & below_80)) & 0x0Fu);
}

// Which nibble of a byte its first digit stands for. The block ciphers write
// high nibble first; the DES variant forms its digits from its bits four at a
// time, least significant first, so its first digit is the low nibble.
enum class NibbleOrder : std::uint8_t { kHighFirst, kLowFirst };

enum class HexPath : std::uint8_t { kAuto, kPortable, kSse2 };

inline constexpr PathNeeds<HexPath> kHexPaths[] = {
    {HexPath::kSse2, cpu::kSse2, "sse2"},
    {HexPath::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<HexPath>> PathTable(HexPath) noexcept {
  return kHexPaths;
}

// Writes 2n uppercase digits, two per byte, and nothing else.
template <NibbleOrder Order = NibbleOrder::kHighFirst>
void HexDigits(const std::uint8_t* bytes, std::size_t n, char* text,
               HexPath path = HexPath::kAuto) noexcept;

// Reads 2m characters into m bytes. Never fails: no character is rejected.
template <NibbleOrder Order = NibbleOrder::kHighFirst>
void HexBytes(const char* text, std::size_t m, std::uint8_t* bytes,
              HexPath path = HexPath::kAuto) noexcept;

// The SSE2 path (hex_sse2.cpp): the leading whole groups of 16 bytes; returns
// how many bytes it did. Call only where Available(HexPath::kSse2); defined
// on x86 builds only.
std::size_t HexDigitsSse2(const std::uint8_t* bytes, std::size_t n, char* text,
                          NibbleOrder order) noexcept;
std::size_t HexBytesSse2(const char* text, std::size_t m, std::uint8_t* bytes,
                         NibbleOrder order) noexcept;

// Writes 2n uppercase digits (high nibble first) and a NUL: 2n + 1 bytes.
inline void HexEncode(const std::uint8_t* bytes, std::size_t n, char* text) noexcept {
  HexDigits(bytes, n, text);
  text[2 * n] = '\0';
}

// Reads 2m characters into m bytes, high nibble first.
inline void HexDecode(const char* text, std::size_t m, std::uint8_t* bytes) noexcept {
  HexBytes(text, m, bytes);
}

}  // namespace velt
