// SHA-256's compression through the processor's SHA instructions: two
// rounds an instruction, the message schedule four words at a time. Only the
// functions of this file are compiled for them (VELT_TARGET), and they run
// only where Available(SHA256Path::kShaNi).
#include "digest/sha256.h"
#include "digest/sha256_constants.h"
#include "support/wipe.h"

#if VELT_X86

#include <immintrin.h>

namespace velt {

namespace {

#define VELT_SHA_TARGET VELT_TARGET("sha,sse4.1")

VELT_SHA_TARGET inline __m128i RoundKeys(__m128i words, int group) noexcept {
  return _mm_add_epi32(
      words,
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSHA256RoundConstants.data() + 4 * group)));
}

}  // namespace

VELT_SHA_TARGET void SHA256CompressShaNi(SHA256State& state,
                                         const std::uint8_t block[64]) noexcept {
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The chaining words as the instructions hold them: ABEF and CDGH.
  __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.chaining));
  __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.chaining + 4));
  t = _mm_shuffle_epi32(t, 0xB1);
  s1 = _mm_shuffle_epi32(s1, 0x1B);
  __m128i s0 = _mm_alignr_epi8(t, s1, 8);
  s1 = _mm_blend_epi16(s1, t, 0xF0);
  const __m128i abef = s0, cdgh = s1;

  __m128i m[4];
  for (int k = 0; k < 4; ++k) {
    m[k] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k)), swap);
  }
  // Group g: rounds 4g to 4g + 3 with the words of m[g % 4]; meanwhile the
  // schedule finishes the words of group g + 1 and starts those of g + 3.
#pragma GCC unroll 16
  for (int g = 0; g < 16; ++g) {
    __m128i& x = m[g & 3];
    __m128i& next = m[(g + 1) & 3];
    __m128i& prev = m[(g + 3) & 3];
    __m128i keys = RoundKeys(x, g);
    s1 = _mm_sha256rnds2_epu32(s1, s0, keys);
    if (g >= 3 && g <= 14)
      next = _mm_sha256msg2_epu32(_mm_add_epi32(next, _mm_alignr_epi8(x, prev, 4)), x);
    keys = _mm_shuffle_epi32(keys, 0x0E);
    s0 = _mm_sha256rnds2_epu32(s0, s1, keys);
    if (g >= 1 && g <= 12) prev = _mm_sha256msg1_epu32(prev, x);
  }
  s0 = _mm_add_epi32(s0, abef);
  s1 = _mm_add_epi32(s1, cdgh);

  t = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  s0 = _mm_blend_epi16(t, s1, 0xF0);
  s1 = _mm_alignr_epi8(s1, t, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.chaining), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.chaining + 4), s1);
  SecureWipe(m, sizeof m);
}

}  // namespace velt

#endif
