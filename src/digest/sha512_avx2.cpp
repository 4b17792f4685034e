// SHA-512's AVX2 path: the message schedules of two blocks at once, one block
// in each 128-bit half of the 256-bit registers, two words of each at a time.
// The schedule is computed sixteen rounds ahead of the first block's rounds,
// which it shares the CPU with; the second block's rounds then run on words
// already made. Only the functions of this file are compiled for those
// instruction sets (VELT_TARGET), and they run only where
// Available(SHA512Path::kAvx2).
#include "digest/sha512.h"
#include "digest/sha512_rounds.h"

#if VELT_X86

#include <immintrin.h>

namespace velt {

using namespace sha512;

#define SHA512_AVX2_TARGET VELT_TARGET("avx2,avx,bmi,bmi2")

namespace {

SHA512_AVX2_TARGET inline __m256i Sigma0x4(__m256i x) noexcept {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 1), _mm256_slli_epi64(x, 63)),
                       _mm256_xor_si256(_mm256_srli_epi64(x, 8), _mm256_slli_epi64(x, 56))),
      _mm256_srli_epi64(x, 7));
}

SHA512_AVX2_TARGET inline __m256i Sigma1x4(__m256i x) noexcept {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 19), _mm256_slli_epi64(x, 45)),
                       _mm256_xor_si256(_mm256_srli_epi64(x, 61), _mm256_slli_epi64(x, 3))),
      _mm256_srli_epi64(x, 6));
}

// Round constants t and t + 1 in both halves.
SHA512_AVX2_TARGET inline __m256i ConstantPair(std::size_t t) noexcept {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kK + t)));
}

}  // namespace

SHA512_AVX2_TARGET void SHA512CompressAvx2(SHA512State& chaining, const std::uint8_t* data,
                                           std::size_t blocks) noexcept {
  std::uint64_t* state = chaining.words;
  // Byte order within each 64-bit lane: the message words are big-endian.
  const __m256i swap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
                                        5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  // Words plus constants of both blocks, four to a pair of rounds: those of
  // rounds t and t + 1 (t even) of the first block at 2t and 2t + 1, of the
  // second block at 2t + 2 and 2t + 3.
  alignas(32) std::uint64_t wk[2 * 80];
  while (blocks > 0) {
    // An odd last block is scheduled in both halves; the second is not run.
    const std::uint8_t* second = blocks > 1 ? data + kBlockSize : data;
    // x[i] holds a pair of schedule words of each block; the eight pairs are
    // the last sixteen words, the oldest pair replaced by each new one.
    __m256i x[8];
    for (int i = 0; i < 8; ++i) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i));
      x[i] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), swap);
      _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * i),
                         _mm256_add_epi64(x[i], ConstantPair(2 * static_cast<std::size_t>(i))));
    }

    // Words t and t + 1 of both blocks, as in the AVX path: each 128-bit half
    // shifts and aligns on its own.
#define SHA512_AVX2_PAIR(i, t)                                                          \
  do {                                                                                  \
    const __m256i w15 = _mm256_alignr_epi8(x[((i) + 1) & 7], x[i], 8);                  \
    const __m256i w7 = _mm256_alignr_epi8(x[((i) + 5) & 7], x[((i) + 4) & 7], 8);       \
    x[i] = _mm256_add_epi64(_mm256_add_epi64(x[i], Sigma0x4(w15)),                      \
                            _mm256_add_epi64(w7, Sigma1x4(x[((i) + 7) & 7])));          \
    _mm256_store_si256(                                                                 \
        reinterpret_cast<__m256i*>(wk + 2 * ((t) + 2 * (i))),                           \
        _mm256_add_epi64(x[i], ConstantPair(static_cast<std::size_t>((t) + 2 * (i))))); \
  } while (false)
#define SHA512_AVX2_TWO(r, second, A, B, C, D, E, F, G, H)                          \
  SHA512_ROUND_PRECOMPUTED(A, B, C, D, E, F, G, H, wk[2 * (r) + (second)], ab, bc); \
  SHA512_ROUND_PRECOMPUTED(H, A, B, C, D, E, F, G, wk[2 * (r) + (second) + 1], bc, ab)
#define SHA512_AVX2_EIGHT(r, second)                        \
  SHA512_AVX2_TWO((r) + 0, second, a, b, c, d, e, f, g, h); \
  SHA512_AVX2_TWO((r) + 2, second, g, h, a, b, c, d, e, f); \
  SHA512_AVX2_TWO((r) + 4, second, e, f, g, h, a, b, c, d); \
  SHA512_AVX2_TWO((r) + 6, second, c, d, e, f, g, h, a, b)

    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    std::uint64_t ab = 0, bc = b ^ c;
    // The first block's rounds 0 to 63, the schedule of both blocks' words
    // sixteen rounds ahead interleaved.
    for (int t = 0; t < 64; t += 16) {
      SHA512_AVX2_TWO(t + 0, 0, a, b, c, d, e, f, g, h);
      SHA512_AVX2_PAIR(0, t + 16);
      SHA512_AVX2_TWO(t + 2, 0, g, h, a, b, c, d, e, f);
      SHA512_AVX2_PAIR(1, t + 16);
      SHA512_AVX2_TWO(t + 4, 0, e, f, g, h, a, b, c, d);
      SHA512_AVX2_PAIR(2, t + 16);
      SHA512_AVX2_TWO(t + 6, 0, c, d, e, f, g, h, a, b);
      SHA512_AVX2_PAIR(3, t + 16);
      SHA512_AVX2_TWO(t + 8, 0, a, b, c, d, e, f, g, h);
      SHA512_AVX2_PAIR(4, t + 16);
      SHA512_AVX2_TWO(t + 10, 0, g, h, a, b, c, d, e, f);
      SHA512_AVX2_PAIR(5, t + 16);
      SHA512_AVX2_TWO(t + 12, 0, e, f, g, h, a, b, c, d);
      SHA512_AVX2_PAIR(6, t + 16);
      SHA512_AVX2_TWO(t + 14, 0, c, d, e, f, g, h, a, b);
      SHA512_AVX2_PAIR(7, t + 16);
    }
    SHA512_AVX2_EIGHT(64, 0);
    SHA512_AVX2_EIGHT(72, 0);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
    if (blocks == 1) break;

    // The second block: every word is ready.
    a = state[0], b = state[1], c = state[2], d = state[3];
    e = state[4], f = state[5], g = state[6], h = state[7];
    ab = 0, bc = b ^ c;
    for (int t = 0; t < 80; t += 16) {
      SHA512_AVX2_EIGHT(t, 2);
      SHA512_AVX2_EIGHT(t + 8, 2);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
#undef SHA512_AVX2_EIGHT
#undef SHA512_AVX2_TWO
#undef SHA512_AVX2_ROUND
#undef SHA512_AVX2_PAIR
    data += 2 * kBlockSize;
    blocks -= 2;
  }
  SecureWipe(wk, sizeof wk);
}

#undef SHA512_AVX2_TARGET

}  // namespace velt

#endif
