// The kernels of the powers on 52-bit digits (bignum/montgomery_digits.inc)
// with AVX-512 IFMA on 256-bit registers: VPMADD52LUQ and VPMADD52HUQ for
// the products, VALIGNQ to move digits between registers, compares into
// mask registers for the carries and the table read. Only the functions of
// this file are compiled for those instruction sets (VELT_TARGET), and they
// run only where Available(MontgomeryPath::kIfma).
#include "bignum/montgomery_digits.h"

#if VELT_DIGITS_IFMA

#include <immintrin.h>

#include <utility>

#define VELT_DIGITS_FN VELT_TARGET("avx512f,avx512vl,avx512ifma,avx2,avx,bmi2")

namespace velt::vec {

namespace {

struct IfmaOps {
  using V = __m256i;
  using Mask = __mmask8;
  VELT_DIGITS_FN static V Zero() noexcept { return _mm256_setzero_si256(); }
  VELT_DIGITS_FN static V Load(const std::uint64_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  VELT_DIGITS_FN static void Store(std::uint64_t* p, V v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  VELT_DIGITS_FN static V Broadcast(std::uint64_t x) noexcept {
    return _mm256_set1_epi64x(static_cast<long long>(x));
  }
  VELT_DIGITS_FN static V MulLo(V acc, V a, V b) noexcept {
    return _mm256_madd52lo_epu64(acc, a, b);
  }
  VELT_DIGITS_FN static V MulHi(V acc, V a, V b) noexcept {
    return _mm256_madd52hi_epu64(acc, a, b);
  }
  VELT_DIGITS_FN static V Add(V a, V b) noexcept { return _mm256_add_epi64(a, b); }
  VELT_DIGITS_FN static V And(V a, V b) noexcept { return _mm256_and_si256(a, b); }
  VELT_DIGITS_FN static V Shr52(V a) noexcept { return _mm256_srli_epi64(a, 52); }
  VELT_DIGITS_FN static V Down(V lo, V hi) noexcept { return _mm256_alignr_epi64(hi, lo, 1); }
  VELT_DIGITS_FN static V Up(V prev, V cur) noexcept { return _mm256_alignr_epi64(cur, prev, 3); }
  VELT_DIGITS_FN static std::uint64_t Lane1(V v) noexcept {
    return static_cast<std::uint64_t>(_mm_extract_epi64(_mm256_castsi256_si128(v), 1));
  }
  VELT_DIGITS_FN static V WithLow(V v, std::uint64_t x) noexcept {
    return _mm256_mask_blend_epi64(1, v, Broadcast(x));
  }
  VELT_DIGITS_FN static unsigned Above(V v, V w) noexcept {
    return static_cast<unsigned>(_mm256_cmpgt_epu64_mask(v, w));
  }
  VELT_DIGITS_FN static unsigned Equal(V v, V w) noexcept {
    return static_cast<unsigned>(_mm256_cmpeq_epu64_mask(v, w));
  }
  VELT_DIGITS_FN static V AddBits(V v, unsigned bits) noexcept {
    return _mm256_mask_sub_epi64(v, static_cast<__mmask8>(bits), v, _mm256_set1_epi64x(-1));
  }
  VELT_DIGITS_FN static Mask Same(std::uint64_t x, std::uint64_t y) noexcept {
    return _mm256_cmpeq_epu64_mask(Broadcast(x), Broadcast(y));
  }
  VELT_DIGITS_FN static V Whole(V v) noexcept {
    __asm__("" : "+v"(v));
    return v;
  }
  VELT_DIGITS_FN static V Blend(Mask take, V v, V w) noexcept {
    return _mm256_mask_blend_epi64(take, v, w);
  }
};

#include "bignum/montgomery_digits.inc"

}  // namespace

const digits::KernelSet kIfmaKernels =
    KernelsOf<IfmaOps>(std::make_index_sequence<digits::kMaxQuads>{});

}  // namespace velt::vec

#endif
