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

// Which nibble of a byte its first digit stands for. The block ciphers write
// high nibble first; the DES variant forms its digits from its bits four at a
// time, least significant first, so its first digit is the low nibble.
enum class NibbleOrder : std::uint8_t { kHighFirst, kLowFirst };

// Writes 2n uppercase digits, two per byte, and nothing else.
template <NibbleOrder Order = NibbleOrder::kHighFirst>
void HexDigits(const std::uint8_t* bytes, std::size_t n, char* text) noexcept;

// Reads 2m characters into m bytes. Never fails: no character is rejected.
template <NibbleOrder Order = NibbleOrder::kHighFirst>
void HexBytes(const char* text, std::size_t m, std::uint8_t* bytes) noexcept;

extern template void HexDigits<NibbleOrder::kHighFirst>(const std::uint8_t*, std::size_t,
                                                        char*) noexcept;
extern template void HexDigits<NibbleOrder::kLowFirst>(const std::uint8_t*, std::size_t,
                                                       char*) noexcept;
extern template void HexBytes<NibbleOrder::kHighFirst>(const char*, std::size_t,
                                                       std::uint8_t*) noexcept;
extern template void HexBytes<NibbleOrder::kLowFirst>(const char*, std::size_t,
                                                      std::uint8_t*) noexcept;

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
