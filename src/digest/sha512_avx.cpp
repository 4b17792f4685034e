// SHA-512's AVX path: the message schedule of a block in 128-bit vector
// registers, two words at a time, sixteen rounds ahead of the rounds, which
// run in scalar code with BMI2's rotations on precomputed words. Only the
// functions of this file are compiled for those instruction sets
// (VELT_TARGET), and they run only where Available(SHA512Path::kAvx).
#include "digest/sha512.h"
#include "digest/sha512_rounds.h"

#if VELT_X86

#include <immintrin.h>

namespace velt {

using namespace sha512;

namespace {

// The vector path: the whole message schedule of a block is computed ahead of
// its rounds, two words at a time in 128-bit registers, and stored with the
// round constants already added; the rounds then run in scalar code (with
// BMI2's rotations) on one precomputed word each. The schedule runs on the
// vector units while the rounds keep the scalar ones busy.
#define SHA512_VECTOR_TARGET VELT_TARGET("avx,ssse3,bmi,bmi2")

SHA512_VECTOR_TARGET inline __m128i VectorSigma0(__m128i x) noexcept {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 1), _mm_slli_epi64(x, 63)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 8), _mm_slli_epi64(x, 56))),
                       _mm_srli_epi64(x, 7));
}

SHA512_VECTOR_TARGET inline __m128i VectorSigma1(__m128i x) noexcept {
  return _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(x, 19), _mm_slli_epi64(x, 45)),
                                     _mm_xor_si128(_mm_srli_epi64(x, 61), _mm_slli_epi64(x, 3))),
                       _mm_srli_epi64(x, 6));
}

SHA512_VECTOR_TARGET inline __m128i LoadPair(const std::uint64_t* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

SHA512_VECTOR_TARGET inline void StorePair(std::uint64_t* p, __m128i v) noexcept {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

SHA512_VECTOR_TARGET void SHA512CompressAvx(SHA512State& chaining, const std::uint8_t* data,
                                            std::size_t blocks) noexcept {
  std::uint64_t* state = chaining.words;
  // Byte order within each 64-bit lane: the message words are big-endian.
  const __m128i swap = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  alignas(16) std::uint64_t wk[80];
  for (; blocks > 0; --blocks, data += sha512::kBlockSize) {
    // x[i] holds a pair of schedule words; the eight pairs are the last
    // sixteen words, the oldest pair replaced by each new one in turn.
    __m128i x[8];
    for (int i = 0; i < 8; ++i) {
      x[i] =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), swap);
      StorePair(wk + 2 * i, _mm_add_epi64(x[i], LoadPair(kK + 2 * i)));
    }
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

    // Words t and t + 1 from w[t-16], w[t-15] (the pair itself), w[t-15],
    // w[t-14] and w[t-7], w[t-6] (each across two pairs), w[t-2], w[t-1];
    // stored with their constants sixteen rounds before the rounds use them.
#define SHA512_VECTOR_PAIR(i, t)                                                      \
  do {                                                                                \
    const __m128i w15 = _mm_alignr_epi8(x[((i) + 1) & 7], x[i], 8);                   \
    const __m128i w7 = _mm_alignr_epi8(x[((i) + 5) & 7], x[((i) + 4) & 7], 8);        \
    x[i] = _mm_add_epi64(_mm_add_epi64(x[i], VectorSigma0(w15)),                      \
                         _mm_add_epi64(w7, VectorSigma1(x[((i) + 7) & 7])));          \
    StorePair(wk + (t) + 2 * (i), _mm_add_epi64(x[i], LoadPair(kK + (t) + 2 * (i)))); \
  } while (false)
#define SHA512_TWO(r, A, B, C, D, E, F, G, H)              \
  SHA512_ROUND_PRECOMPUTED(A, B, C, D, E, F, G, H, wk[r]); \
  SHA512_ROUND_PRECOMPUTED(H, A, B, C, D, E, F, G, wk[(r) + 1])
#define SHA512_EIGHT_PRECOMPUTED(r)            \
  SHA512_TWO((r) + 0, a, b, c, d, e, f, g, h); \
  SHA512_TWO((r) + 2, g, h, a, b, c, d, e, f); \
  SHA512_TWO((r) + 4, e, f, g, h, a, b, c, d); \
  SHA512_TWO((r) + 6, c, d, e, f, g, h, a, b)

    // Rounds 0 to 63, the schedule of the words sixteen rounds ahead
    // interleaved, so that the vector and scalar units work side by side.
    for (int t = 0; t < 64; t += 16) {
      SHA512_TWO(t + 0, a, b, c, d, e, f, g, h);
      SHA512_VECTOR_PAIR(0, t + 16);
      SHA512_TWO(t + 2, g, h, a, b, c, d, e, f);
      SHA512_VECTOR_PAIR(1, t + 16);
      SHA512_TWO(t + 4, e, f, g, h, a, b, c, d);
      SHA512_VECTOR_PAIR(2, t + 16);
      SHA512_TWO(t + 6, c, d, e, f, g, h, a, b);
      SHA512_VECTOR_PAIR(3, t + 16);
      SHA512_TWO(t + 8, a, b, c, d, e, f, g, h);
      SHA512_VECTOR_PAIR(4, t + 16);
      SHA512_TWO(t + 10, g, h, a, b, c, d, e, f);
      SHA512_VECTOR_PAIR(5, t + 16);
      SHA512_TWO(t + 12, e, f, g, h, a, b, c, d);
      SHA512_VECTOR_PAIR(6, t + 16);
      SHA512_TWO(t + 14, c, d, e, f, g, h, a, b);
      SHA512_VECTOR_PAIR(7, t + 16);
    }
    SHA512_EIGHT_PRECOMPUTED(64);
    SHA512_EIGHT_PRECOMPUTED(72);
#undef SHA512_EIGHT_PRECOMPUTED
#undef SHA512_TWO
#undef SHA512_VECTOR_PAIR

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(wk, sizeof wk);
}

#undef SHA512_VECTOR_TARGET

}  // namespace velt

#endif
