#include "interface/hex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velt {

namespace {

// A nibble value (0-15) to its uppercase digit: 7 more above 9.
inline char DigitOf(int nibble) noexcept {
  return static_cast<char>(nibble + '0' + (((9 - nibble) >> 8) & 7));
}

template <NibbleOrder Order>
inline std::uint8_t PairValue(const char* pair) noexcept {
  const auto first = HexNibble(static_cast<std::uint8_t>(pair[0]));
  const auto second = HexNibble(static_cast<std::uint8_t>(pair[1]));
  return Order == NibbleOrder::kHighFirst ? static_cast<std::uint8_t>((first << 4) | second)
                                          : static_cast<std::uint8_t>((second << 4) | first);
}

#if defined(__SSE2__)
// 16 nibble values (0-15) to their uppercase digits.
inline __m128i DigitsOf(__m128i nibbles) noexcept {
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// 16 characters to their nibble values by the same arithmetic as HexNibble:
// a character above '9' as a signed byte (0x3A to 0x7F) loses 0x37, every
// other one 0x30, and the low four bits remain.
inline __m128i NibblesOf(__m128i chars) noexcept {
  const __m128i above = _mm_cmpgt_epi8(chars, _mm_set1_epi8('9'));
  const __m128i offset = _mm_add_epi8(_mm_set1_epi8(0x30), _mm_and_si128(above, _mm_set1_epi8(7)));
  return _mm_and_si128(_mm_sub_epi8(chars, offset), _mm_set1_epi8(0x0F));
}

// 16 characters (8 pairs) to 8 bytes, in the low half of the result's 16-bit
// lanes.
template <NibbleOrder Order>
inline __m128i PairsOf(__m128i chars) noexcept {
  const __m128i n = NibblesOf(chars);
  const __m128i first = _mm_and_si128(n, _mm_set1_epi16(0x00FF));
  const __m128i second = _mm_srli_epi16(n, 8);
  return Order == NibbleOrder::kHighFirst ? _mm_or_si128(_mm_slli_epi16(first, 4), second)
                                          : _mm_or_si128(_mm_slli_epi16(second, 4), first);
}
#endif

}  // namespace

template <NibbleOrder Order>
void HexDigits(const std::uint8_t* bytes, std::size_t n, char* text) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low_mask);
    const __m128i lo = _mm_and_si128(v, low_mask);
    const __m128i a = Order == NibbleOrder::kHighFirst ? hi : lo;
    const __m128i b = Order == NibbleOrder::kHighFirst ? lo : hi;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 2 * i), DigitsOf(_mm_unpacklo_epi8(a, b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 2 * i + 16),
                     DigitsOf(_mm_unpackhi_epi8(a, b)));
  }
#endif
  // The bytes after the last whole 16 by the same arithmetic as the vector
  // code (no table: the bytes may be secret).
  for (; i < n; ++i) {
    const char hi = DigitOf(bytes[i] >> 4), lo = DigitOf(bytes[i] & 15);
    text[2 * i] = Order == NibbleOrder::kHighFirst ? hi : lo;
    text[2 * i + 1] = Order == NibbleOrder::kHighFirst ? lo : hi;
  }
}

template <NibbleOrder Order>
void HexBytes(const char* text, std::size_t m, std::uint8_t* bytes) noexcept {
  std::size_t j = 0;
#if defined(__SSE2__)
  for (; j + 16 <= m; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * j + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + j),
                     _mm_packus_epi16(PairsOf<Order>(a), PairsOf<Order>(b)));
  }
#endif
  for (; j < m; ++j) bytes[j] = PairValue<Order>(text + 2 * j);
}

template void HexDigits<NibbleOrder::kHighFirst>(const std::uint8_t*, std::size_t, char*) noexcept;
template void HexDigits<NibbleOrder::kLowFirst>(const std::uint8_t*, std::size_t, char*) noexcept;
template void HexBytes<NibbleOrder::kHighFirst>(const char*, std::size_t, std::uint8_t*) noexcept;
template void HexBytes<NibbleOrder::kLowFirst>(const char*, std::size_t, std::uint8_t*) noexcept;

}  // namespace velt
