// The hexadecimal codec sixteen bytes at a time with SSE2. Only the functions
// of this file are compiled for it (VELT_TARGET), and they run only where
// Available(HexPath::kSse2). Results are those of the portable code.
#include "text/hex.h"

#if VELT_X86

#include <emmintrin.h>

#define VELT_SSE2_TARGET VELT_TARGET("sse2")

namespace velt {

namespace {

// 16 nibble values (0-15) to their uppercase digits.
VELT_SSE2_TARGET inline __m128i DigitsOf(__m128i nibbles) noexcept {
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// 16 characters to their nibble values by the same arithmetic as HexNibble:
// a character above '9' as a signed byte (0x3A to 0x7F) loses 0x37, every
// other one 0x30, and the low four bits remain.
VELT_SSE2_TARGET inline __m128i NibblesOf(__m128i chars) noexcept {
  const __m128i above = _mm_cmpgt_epi8(chars, _mm_set1_epi8('9'));
  const __m128i offset = _mm_add_epi8(_mm_set1_epi8(0x30), _mm_and_si128(above, _mm_set1_epi8(7)));
  return _mm_and_si128(_mm_sub_epi8(chars, offset), _mm_set1_epi8(0x0F));
}

// 16 characters (8 pairs) to 8 bytes, in the low half of the result's 16-bit
// lanes.
VELT_SSE2_TARGET inline __m128i PairsOf(__m128i chars, bool high_first) noexcept {
  const __m128i n = NibblesOf(chars);
  const __m128i first = _mm_and_si128(n, _mm_set1_epi16(0x00FF));
  const __m128i second = _mm_srli_epi16(n, 8);
  return high_first ? _mm_or_si128(_mm_slli_epi16(first, 4), second)
                    : _mm_or_si128(_mm_slli_epi16(second, 4), first);
}

}  // namespace

VELT_SSE2_TARGET std::size_t HexDigitsSse2(const std::uint8_t* bytes, std::size_t n, char* text,
                                           NibbleOrder order) noexcept {
  const bool high_first = order == NibbleOrder::kHighFirst;
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low_mask);
    const __m128i lo = _mm_and_si128(v, low_mask);
    const __m128i a = high_first ? hi : lo;
    const __m128i b = high_first ? lo : hi;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 2 * i), DigitsOf(_mm_unpacklo_epi8(a, b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 2 * i + 16),
                     DigitsOf(_mm_unpackhi_epi8(a, b)));
  }
  return i;
}

VELT_SSE2_TARGET std::size_t HexBytesSse2(const char* text, std::size_t m, std::uint8_t* bytes,
                                          NibbleOrder order) noexcept {
  const bool high_first = order == NibbleOrder::kHighFirst;
  std::size_t j = 0;
  for (; j + 16 <= m; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * j + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + j),
                     _mm_packus_epi16(PairsOf(a, high_first), PairsOf(b, high_first)));
  }
  return j;
}

}  // namespace velt

#undef VELT_SSE2_TARGET

#endif
