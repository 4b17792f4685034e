// The lane kernel: exponentiations of up to eight bases side by side on
// 52-bit digits, one base per lane, over a vector type and its multiply-add
// pair given by `Ops`:
//
//   using V = ...;                          // kLanes 64-bit lanes
//   static constexpr std::size_t kLanes;
//   static V MaddLo(V acc, V a, V b);       // acc + low 52 bits of a b
//   static V MaddHi(V acc, V a, V b);       // acc + bits 52..103 of a b
//
// (a and b read at their low 52 bits, as VPMADD52LUQ/HUQ do). Each file that
// includes this compiles it for its own instruction sets, with the name of
// the namespace of its products and table reads in VELT_LANE_KERNELS (the
// vector code's own, velt::vec, for the IFMA file); the anonymous namespaces
// keep each file's copy its own.
//
// A number is D = 4Q vectors, vector j holding digit j of every lane.
// Products are almost-Montgomery: for a < 2^(52 D) and b < 2m, AMM(a, b) =
// a b / R' mod m with R' = 2^(52 D), below 2m (4m < R'); the columns of a
// product gather their partial sums without carrying (at most 4 D terms
// below 2^52 each, far below 2^64) and the carries run once at the end.
//
// The products and the table reads exist per width Q (the digit count a
// compile-time constant) and take every value through pointers: their
// loops run on counters only. The driver (the window table, the windows, the
// conversions) runs on public lengths, and the exponent's windows pick table
// entries by masks over a scan of the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "bignum/montgomery_lanes.h"

#ifndef VELT_LANE_KERNELS
#error "VELT_LANE_KERNELS names the namespace of the lane kernels"
#endif

namespace VELT_LANE_KERNELS {
namespace {

template <class Ops, std::size_t Q>
struct LaneProducts {
  using V = typename Ops::V;
  static constexpr std::size_t kDigits = 4 * Q;
  static constexpr unsigned kBits = 52;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;

  // r = AMM(a, b); r may be a or b. m: the modulus's D digits, m_inverse:
  // -1/m mod 2^52, t: 2D vectors.
  static void Multiply(V* r, const V* a, const V* b, const std::uint64_t* m,
                       const std::uint64_t* m_inverse, V* t) noexcept {
    constexpr std::size_t d = kDigits;
    const V zero = V{};
    const V minv = V{} + *m_inverse;
    for (std::size_t j = 0; j < d; ++j) t[j] = zero;
    for (std::size_t i = 0; i < d; ++i) {
      V* ti = t + i;
      const V ai = a[i];
      // Column i first: it decides q, which clears it.
      V x0 = Ops::MaddLo(ti[0], ai, b[0]);
      const V q = Ops::MaddLo(zero, x0, minv);
      V m_prev = V{} + m[0];
      x0 = Ops::MaddLo(x0, q, m_prev);
      const V carry = x0 >> kBits;
      // Column i + j takes the low halves of a_i b_j and q m_j and the high
      // halves of a_i b_(j-1) and q m_(j-1).
      for (std::size_t j = 1; j < d; ++j) {
        const V mj = V{} + m[j];
        V x = Ops::MaddLo(ti[j], ai, b[j]);
        x = Ops::MaddLo(x, q, mj);
        x = Ops::MaddHi(x, ai, b[j - 1]);
        x = Ops::MaddHi(x, q, m_prev);
        ti[j] = x;
        m_prev = mj;
      }
      ti[1] += carry;
      ti[d] = Ops::MaddHi(Ops::MaddHi(zero, ai, b[d - 1]), q, m_prev);
    }
    // The carries of columns D .. 2D - 1; the value is below 2m < R'.
    V carry = zero;
    for (std::size_t j = 0; j < d; ++j) {
      const V x = t[d + j] + carry;
      r[j] = x & kMask;
      carry = x >> kBits;
    }
  }

  // r = the entry of the table (entries of D vectors, up to `end`) at
  // *index, reading every entry.
  static void ReadEntry(V* r, const V* table, const V* end, const std::uint64_t* index) noexcept {
    constexpr std::size_t d = kDigits;
    const std::uint64_t wanted = *index;
    for (std::size_t j = 0; j < d; ++j) r[j] = V{};
    std::uint64_t e = 0;
    for (const V* entry = table; entry != end; entry += d, ++e) {
      const std::uint64_t diff = e ^ wanted;
      // All ones when e is the index: (diff | -diff) has its top bit set
      // exactly when diff is not zero.
      const V mask = V{} + (((diff | (0 - diff)) >> 63) - 1);
      for (std::size_t j = 0; j < d; ++j) r[j] |= entry[j] & mask;
    }
  }
};

template <class Ops>
struct LaneKernelTable {
  using V = typename Ops::V;
  using MultiplyFn = void (*)(V*, const V*, const V*, const std::uint64_t*, const std::uint64_t*,
                              V*) noexcept;
  using ReadEntryFn = void (*)(V*, const V*, const V*, const std::uint64_t*) noexcept;
  MultiplyFn multiply[kLaneMaxDigits / 4];
  ReadEntryFn read_entry[kLaneMaxDigits / 4];
};

template <class Ops, std::size_t... Qs>
constexpr LaneKernelTable<Ops> LaneKernelsOf(std::index_sequence<Qs...>) noexcept {
  return {{&LaneProducts<Ops, Qs + 1>::Multiply...}, {&LaneProducts<Ops, Qs + 1>::ReadEntry...}};
}

template <class Ops>
inline constexpr LaneKernelTable<Ops> kLaneKernels =
    LaneKernelsOf<Ops>(std::make_index_sequence<kLaneMaxDigits / 4>{});

}  // namespace
}  // namespace VELT_LANE_KERNELS

namespace velt::lanes {
namespace {

// The vectors of working memory a power needs, with the table of a private
// exponent's windows or without (65537). A pad of n + 2 limbs fits in the 2D
// vectors of product scratch.
inline std::size_t LaneScratchVectors(const MontgomeryLanes& c, bool with_table) noexcept {
  const std::size_t entries = with_table ? std::size_t{1} << c.window : 0;
  return (entries + 4) * c.digits + 2;
}

template <class Ops>
struct LaneDriver {
  using V = typename Ops::V;
  static constexpr std::size_t L = Ops::kLanes;
  static constexpr unsigned kBits = 52;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;

  static V Splat(std::uint64_t x) noexcept { return V{} + x; }

  // r = r - m when r >= m (r below 2m), by masks. s: D vectors of scratch.
  static void Reduce(const MontgomeryLanes& c, V* r, V* s) noexcept {
    const std::size_t d = c.digits;
    V borrow = V{};
    for (std::size_t j = 0; j < d; ++j) {
      const V x = r[j] - Splat(c.m[j]) - borrow;
      s[j] = x & kMask;
      borrow = x >> 63;
    }
    const V take = borrow - 1;  // all ones when r >= m
    for (std::size_t j = 0; j < d; ++j) r[j] = (s[j] & take) | (r[j] & ~take);
  }

  static void Broadcast(const MontgomeryLanes& c, V* r, const std::uint64_t* digits) noexcept {
    for (std::size_t j = 0; j < c.digits; ++j) r[j] = Splat(digits[j]);
  }

  // Bits [at, at + width) of a big-endian number; the positions are public.
  static std::uint64_t WindowAt(const std::uint8_t* be, std::size_t size, std::size_t at,
                                unsigned width) noexcept {
    std::uint64_t v = 0;
    for (unsigned k = 0; k < width; ++k) {
      const std::size_t bit = at + k;
      v |= static_cast<std::uint64_t>((be[size - 1 - bit / 8] >> (bit % 8)) & 1) << k;
    }
    return v;
  }

  // The batch's bases into lanes (lanes past the count hold zero). `pad`
  // holds n + 2 limbs: each base is copied there with two zero limbs above,
  // so that every digit reads two limbs without a test.
  static void Load(const MontgomeryLanes& c, V* x, const LaneBatch& batch, Limb* pad) noexcept {
    const std::size_t n = c.mont->n, d = c.digits;
    for (std::size_t j = 0; j < d; ++j) x[j] = V{};
    pad[n] = 0;
    pad[n + 1] = 0;
    for (std::size_t l = 0; l < batch.count; ++l) {
      for (std::size_t k = 0; k < n; ++k) pad[k] = batch.bases[l][k];
      for (std::size_t j = 0; j < d; ++j) {
        const std::size_t bit = kBits * j, k = bit / 64;
        if (k >= n) break;  // the digits above the limbs stay zero
        const unsigned s = static_cast<unsigned>(bit % 64);
        // (y << 1) << (63 - s): y << (64 - s) that is zero for s = 0.
        x[j][l] = ((pad[k] >> s) | ((pad[k + 1] << 1) << (63 - s))) & kMask;
      }
    }
    for (std::size_t k = 0; k < n + 2; ++k) pad[k] = 0;
  }

  // The lanes of the count back to n-limb results (below m, so n limbs hold
  // them). x holds D + 2 vectors, the two above zero.
  static void Store(const MontgomeryLanes& c, const V* x, const LaneBatch& batch) noexcept {
    const std::size_t n = c.mont->n;
    for (std::size_t l = 0; l < batch.count; ++l) {
      Limb* out = batch.results[l];
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t bit = 64 * k, j = bit / kBits;
        const unsigned s = static_cast<unsigned>(bit % kBits);  // 0 .. 51
        // Digits j, j + 1 and j + 2 start at bits -s, 52 - s and 104 - s
        // of the limb; the third counts only when 104 - s < 64.
        const std::uint64_t third = x[j + 2][l] << ((104 - s) & 63);
        const std::uint64_t counts = 0 - static_cast<std::uint64_t>(s > 40);
        out[k] = (x[j][l] >> s) | (x[j + 1][l] << (kBits - s)) | (third & counts);
      }
    }
  }

  // The batch in L lanes; `scratch` holds LaneScratchVectors vectors,
  // aligned to a vector.
  static void Power(const MontgomeryLanes& c, const LaneBatch& batch, V* scratch) noexcept {
    const std::size_t d = c.digits;
    const auto& kernels = VELT_LANE_KERNELS::kLaneKernels<Ops>;
    const auto multiply = kernels.multiply[d / 4 - 1];
    const auto read_entry = kernels.read_entry[d / 4 - 1];
    const std::uint64_t* m = c.m;
    const std::uint64_t* minv = &c.m_inverse;
    V* x = scratch;
    V* acc = x + d;
    V* t = acc + d + 2;  // 2D; acc's two vectors above stay zero
    V* table = t + 2 * d;
    acc[d] = V{};
    acc[d + 1] = V{};
    Load(c, x, batch, reinterpret_cast<Limb*>(t));
    if (batch.exponent == nullptr) {
      // x^65537 = (x^65536 R') x / R'.
      Broadcast(c, acc, c.rr);
      multiply(acc, x, acc, m, minv, t);
      for (int k = 0; k < 16; ++k) multiply(acc, acc, acc, m, minv, t);
      multiply(acc, acc, x, m, minv, t);
    } else {
      const unsigned w = c.window;
      const std::size_t entries = std::size_t{1} << w;
      const V* end = table + entries * d;
      // table[i] = x^i R'.
      Broadcast(c, table, c.one);
      Broadcast(c, acc, c.rr);
      multiply(table + d, x, acc, m, minv, t);
      for (std::size_t i = 2; i < entries; ++i) {
        if (i % 2 == 0) {
          multiply(table + i * d, table + i / 2 * d, table + i / 2 * d, m, minv, t);
        } else {
          multiply(table + i * d, table + (i - 1) * d, table + d, m, minv, t);
        }
      }
      // Windows from the top, as the one-block engine takes them.
      std::size_t at = 8 * batch.exponent_size;
      std::uint64_t index = 0;
      Broadcast(c, acc, c.one);
      if (at > 0) {
        const unsigned first = at % w != 0 ? static_cast<unsigned>(at % w) : w;
        at -= first;
        index = WindowAt(batch.exponent, batch.exponent_size, at, first);
        read_entry(acc, table, end, &index);
      }
      while (at > 0) {
        for (unsigned k = 0; k < w; ++k) multiply(acc, acc, acc, m, minv, t);
        at -= w;
        index = WindowAt(batch.exponent, batch.exponent_size, at, w);
        read_entry(x, table, end, &index);
        multiply(acc, acc, x, m, minv, t);
      }
      index = 0;
      // Out of Montgomery form: a product with 1.
      for (std::size_t j = 0; j < d; ++j) x[j] = V{};
      x[0] = Splat(1);
      multiply(acc, acc, x, m, minv, t);
    }
    Reduce(c, acc, t);
    Store(c, acc, batch);
  }
};

}  // namespace
}  // namespace velt::lanes
