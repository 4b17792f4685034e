/*
 * Converts bytes to hexadecimal digits and back in either nibble order. On x86 the SSE2 routine
 * may take the leading groups of 16 bytes; the portable loop goes on from the index it returns, or
 * from 0 when it did not run.
 */
#include "text/hex.h"

namespace velt {

template <NibbleOrder Order>
void HexDigits(const std::uint8_t* bytes, std::size_t n, char* text, HexPath path) noexcept {
  std::size_t i = 0;
#if VELT_X86
  // With n = 20, SSE2 returns 16 and the loop below does the last 4 bytes.
  if (Resolve(path) == HexPath::kSse2) i = HexDigitsSse2(bytes, n, text, Order);
#endif
  (void)path;
  for (; i < n; ++i) {
    const unsigned high = bytes[i] >> 4, low = bytes[i] & 15u;
    // Byte 0x3A becomes "3A" high first and "A3" low first.
    text[2 * i] = HexDigit(Order == NibbleOrder::kHighFirst ? high : low);
    text[2 * i + 1] = HexDigit(Order == NibbleOrder::kHighFirst ? low : high);
  }
}

template <NibbleOrder Order>
void HexBytes(const char* text, std::size_t m, std::uint8_t* bytes, HexPath path) noexcept {
  std::size_t j = 0;
#if VELT_X86
  if (Resolve(path) == HexPath::kSse2) j = HexBytesSse2(text, m, bytes, Order);
#endif
  (void)path;
  for (; j < m; ++j) {
    const unsigned first = HexNibble(static_cast<std::uint8_t>(text[2 * j]));
    const unsigned second = HexNibble(static_cast<std::uint8_t>(text[2 * j + 1]));
    // Undoes HexDigits of the same Order: "A3" low first gives 0x3A again.
    bytes[j] = static_cast<std::uint8_t>(Order == NibbleOrder::kHighFirst ? (first << 4) | second
                                                                          : (second << 4) | first);
  }
}

// The template bodies are in this source file, so other files can link only to the orders
// instantiated here.
template void HexDigits<NibbleOrder::kHighFirst>(const std::uint8_t*, std::size_t, char*,
                                                 HexPath) noexcept;
template void HexDigits<NibbleOrder::kLowFirst>(const std::uint8_t*, std::size_t, char*,
                                                HexPath) noexcept;
template void HexBytes<NibbleOrder::kHighFirst>(const char*, std::size_t, std::uint8_t*,
                                                HexPath) noexcept;
template void HexBytes<NibbleOrder::kLowFirst>(const char*, std::size_t, std::uint8_t*,
                                               HexPath) noexcept;

}  // namespace velt
