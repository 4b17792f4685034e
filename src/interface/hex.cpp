#include "interface/hex.h"

namespace velt {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

void HexEncode(const std::uint8_t* bytes, std::size_t n, char* text) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  text[2 * n] = '\0';
}

void HexDecode(const char* text, std::size_t m, std::uint8_t* bytes) noexcept {
  for (std::size_t j = 0; j < m; ++j) {
    const auto hi = HexNibble(static_cast<std::uint8_t>(text[2 * j]));
    const auto lo = HexNibble(static_cast<std::uint8_t>(text[2 * j + 1]));
    bytes[j] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
}

}  // namespace velt
