// The lane kernel on AVX-512 IFMA: VPMADD52LUQ/HUQ on 128-, 256- and
// 512-bit registers for two, four and eight lanes.
#include "bignum/montgomery_lanes.h"

#if VELT_LANES

// Every function of this file, the kernels and the driver that inlines them,
// is compiled for AVX-512 IFMA (clang reads its own form of the pragma).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512ifma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512ifma")
#endif

#include <immintrin.h>

#define VELT_LANE_KERNELS velt::vec
#include "bignum/lanes_kernel.h"

namespace velt::vec {
namespace {

struct Ifma2 {
  typedef std::uint64_t V __attribute__((vector_size(16), may_alias));
  static constexpr std::size_t kLanes = 2;
  static V MaddLo(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm_madd52lo_epu64(reinterpret_cast<__m128i>(acc),
                                                  reinterpret_cast<__m128i>(a),
                                                  reinterpret_cast<__m128i>(b)));
  }
  static V MaddHi(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm_madd52hi_epu64(reinterpret_cast<__m128i>(acc),
                                                  reinterpret_cast<__m128i>(a),
                                                  reinterpret_cast<__m128i>(b)));
  }
};

struct Ifma4 {
  typedef std::uint64_t V __attribute__((vector_size(32), may_alias));
  static constexpr std::size_t kLanes = 4;
  static V MaddLo(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm256_madd52lo_epu64(reinterpret_cast<__m256i>(acc),
                                                     reinterpret_cast<__m256i>(a),
                                                     reinterpret_cast<__m256i>(b)));
  }
  static V MaddHi(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm256_madd52hi_epu64(reinterpret_cast<__m256i>(acc),
                                                     reinterpret_cast<__m256i>(a),
                                                     reinterpret_cast<__m256i>(b)));
  }
};

struct Ifma8 {
  typedef std::uint64_t V __attribute__((vector_size(64), may_alias));
  static constexpr std::size_t kLanes = 8;
  static V MaddLo(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm512_madd52lo_epu64(reinterpret_cast<__m512i>(acc),
                                                     reinterpret_cast<__m512i>(a),
                                                     reinterpret_cast<__m512i>(b)));
  }
  static V MaddHi(V acc, V a, V b) noexcept {
    return reinterpret_cast<V>(_mm512_madd52hi_epu64(reinterpret_cast<__m512i>(acc),
                                                     reinterpret_cast<__m512i>(a),
                                                     reinterpret_cast<__m512i>(b)));
  }
};

}  // namespace
}  // namespace velt::vec

namespace velt::lanes {

// The driver (windows, table, conversions) runs on public lengths and lives
// outside the vector namespace; the products and table reads it calls are
// the velt::vec kernels.
bool IfmaPowerInLanes(const MontgomeryLanes& c, std::size_t width, const LaneBatch& batch,
                      void* scratch) noexcept {
  switch (width) {
    case 2:
      LaneDriver<vec::Ifma2>::Power(c, batch, static_cast<vec::Ifma2::V*>(scratch));
      return true;
    case 4:
      LaneDriver<vec::Ifma4>::Power(c, batch, static_cast<vec::Ifma4::V*>(scratch));
      return true;
    case 8:
      LaneDriver<vec::Ifma8>::Power(c, batch, static_cast<vec::Ifma8::V*>(scratch));
      return true;
    default:
      return false;
  }
}

}  // namespace velt::lanes

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
