// Base64 sixteen characters at a time with SSSE3's byte shuffle. Only the
// functions of this file are compiled for SSSE3 (VELT_TARGET), and they run
// only where Available(Base64Path::kSsse3); results are those of the portable
// code.
#include "encoding/base64.h"

#if VELT_X86

#include <immintrin.h>

#define VELT_SSSE3_TARGET VELT_TARGET("ssse3")

namespace velt {

namespace {

// 6-bit values to their characters: A-Z, a-z, 0-9, '+', '/' by the offset
// that each range adds.
VELT_SSSE3_TARGET inline __m128i Characters(__m128i values) noexcept {
  __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));  // 52-63 give 1-12
  const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
  range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
  const __m128i offsets =
      _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                    '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
}

// 16 characters: a mask of those outside the alphabet ('=' included), found
// from the high and the low nibble of each (their classes must not meet).
VELT_SSSE3_TARGET inline __m128i Outside(__m128i chars, __m128i high) noexcept {
  const __m128i low_class = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                          0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m128i high_class = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m128i low = _mm_and_si128(chars, _mm_set1_epi8(0x0F));
  const __m128i meet =
      _mm_and_si128(_mm_shuffle_epi8(low_class, low), _mm_shuffle_epi8(high_class, high));
  return _mm_cmpgt_epi8(meet, _mm_setzero_si128());
}

VELT_SSSE3_TARGET inline __m128i HighNibbles(__m128i chars) noexcept {
  return _mm_and_si128(_mm_srli_epi32(chars, 4), _mm_set1_epi8(0x0F));
}

}  // namespace

VELT_SSSE3_TARGET std::size_t Base64Ssse3Encode(const std::uint8_t* in, std::size_t length,
                                                char* out) noexcept {
  std::size_t i = 0;
  // Each step reads 16 bytes and encodes the first 12.
  for (; i + 16 <= length; i += 12, out += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Each 32-bit lane holds b1 b0 b2 b1 of one group: the 16-bit halves are
    // b0:b1 and b1:b2, from which the four 6-bit values are cut.
    v = _mm_shuffle_epi8(v, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m128i first =
        _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i second =
        _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Characters(_mm_or_si128(first, second)));
  }
  return i;
}

VELT_SSSE3_TARGET bool Base64Ssse3AllAlphabet(const std::uint8_t* text, std::size_t length,
                                              std::size_t& checked) noexcept {
  std::size_t i = 0;
  __m128i outside = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    outside = _mm_or_si128(outside, Outside(chars, HighNibbles(chars)));
  }
  checked = i;
  return _mm_movemask_epi8(outside) == 0;
}

VELT_SSSE3_TARGET std::size_t Base64Ssse3Decode(const std::uint8_t* in, std::size_t length,
                                                std::uint8_t* out) noexcept {
  std::size_t i = 0;
  // Each step writes 16 bytes of which 12 are kept: stop while 4 spare bytes
  // still follow in the output (the caller's groups after these).
  for (; i + 16 < length; i += 16, out += 12) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = HighNibbles(chars);
    // Each range's offset from its character to its value; '/' shares its
    // high nibble with '+' and takes the entry before.
    const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i slash = _mm_cmpeq_epi8(chars, _mm_set1_epi8('/'));
    const __m128i values =
        _mm_add_epi8(chars, _mm_shuffle_epi8(offsets, _mm_add_epi8(slash, high)));
    // Four 6-bit values to 24 bits a lane, then 3 bytes a lane, big-endian.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes = _mm_shuffle_epi8(
        groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }
  return i;
}

}  // namespace velt

#undef VELT_SSSE3_TARGET

#endif
