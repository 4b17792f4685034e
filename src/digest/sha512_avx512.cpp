// SHA-512's AVX-512 path: two blocks at a time (sha512_two_blocks.inc) in
// 256-bit registers, as the AVX2 path, with AVX-512VL's rotations and
// three-way XOR in the schedule. Only the functions of this file are compiled
// for those instruction sets (VELT_TARGET), and they run only where
// Available(SHA512Path::kAvx512).
#include "digest/sha512.h"
#include "digest/sha512_rounds.h"

#if VELT_X86

#include <immintrin.h>

namespace velt {

using namespace sha512;

#define SHA512_TWO_BLOCKS_TARGET VELT_TARGET("avx512f,avx512vl,avx2,avx,bmi,bmi2")
#define SHA512_TWO_BLOCKS_NAME SHA512CompressAvx512

namespace {

SHA512_TWO_BLOCKS_TARGET inline __m256i Sigma0x4(__m256i x) noexcept {
  return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8),
                                   _mm256_srli_epi64(x, 7), 0x96);  // a ^ b ^ c
}

SHA512_TWO_BLOCKS_TARGET inline __m256i Sigma1x4(__m256i x) noexcept {
  return _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61),
                                   _mm256_srli_epi64(x, 6), 0x96);
}

}  // namespace

#include "digest/sha512_two_blocks.inc"

#undef SHA512_TWO_BLOCKS_NAME
#undef SHA512_TWO_BLOCKS_TARGET

}  // namespace velt

#endif
