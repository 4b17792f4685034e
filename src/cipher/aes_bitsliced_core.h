// The bitsliced AES's core, shared by its key schedules and its drivers: the
// plane word, loading blocks into bit planes and storing them back, the
// S-box circuits, the rounds and the cipher on one batch. Internal to the
// bitsliced code (aes_bitsliced*.cpp, all built with the same flags, so that
// the plane word is the same type everywhere).
//
// Layout: a batch of blocks is held as eight bit planes, plane i holding bit
// i of every byte of every block. Each 64-bit element of a plane holds four
// blocks: byte (row r, column c) of block b at bit 16r + 4c + b.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/endian.h"

namespace velt::aes_bitsliced {

// ---- the plane word -----------------------------------------------------------
// Where the target has 128-bit vectors, a plane is two 64-bit elements (the
// compiler's generic vectors: SSE2 on x86-64, NEON on ARM); elsewhere one
// 64-bit integer, which 32-bit targets carry in register pairs.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
typedef std::uint64_t Word __attribute__((vector_size(16)));
constexpr std::size_t kElements = 2;
inline Word Splat(std::uint64_t m) noexcept {
  return Word{m, m};
}
[[maybe_unused]] inline std::uint64_t ElementOf(const Word& w, std::size_t e) noexcept {
  return w[e];
}
[[maybe_unused]] inline void SetElement(Word& w, std::size_t e, std::uint64_t v) noexcept {
  w[e] = v;
}
#else
using Word = std::uint64_t;
constexpr std::size_t kElements = 1;
inline Word Splat(std::uint64_t m) noexcept {
  return m;
}
[[maybe_unused]] inline std::uint64_t ElementOf(const Word& w, std::size_t) noexcept {
  return w;
}
[[maybe_unused]] inline void SetElement(Word& w, std::size_t, std::uint64_t v) noexcept {
  w = v;
}
#endif

constexpr std::size_t kLanes = 4 * kElements;  // blocks per batch

// Each element turned right by 16 or 32 bits: with vectors, as shuffles of
// its 16- or 32-bit parts.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
typedef std::uint16_t Halves __attribute__((vector_size(16)));
typedef std::uint32_t Quarters __attribute__((vector_size(16)));
#if defined(__clang__)
inline Word RotR16(Word w) noexcept {
  const Halves h = reinterpret_cast<Halves>(w);
  return reinterpret_cast<Word>(__builtin_shufflevector(h, h, 1, 2, 3, 0, 5, 6, 7, 4));
}
inline Word RotR32(Word w) noexcept {
  const Quarters h = reinterpret_cast<Quarters>(w);
  return reinterpret_cast<Word>(__builtin_shufflevector(h, h, 1, 0, 3, 2));
}
#else
inline Word RotR16(Word w) noexcept {
  return reinterpret_cast<Word>(
      __builtin_shuffle(reinterpret_cast<Halves>(w), Halves{1, 2, 3, 0, 5, 6, 7, 4}));
}
inline Word RotR32(Word w) noexcept {
  return reinterpret_cast<Word>(
      __builtin_shuffle(reinterpret_cast<Quarters>(w), Quarters{1, 0, 3, 2}));
}
#endif
#else
inline Word RotR16(Word w) noexcept {
  return (w >> 16) | (w << 48);
}
inline Word RotR32(Word w) noexcept {
  return (w >> 32) | (w << 32);
}
#endif

// ---- into and out of the bit planes ------------------------------------------------
// A block's four columns (little-endian words) are first spread into two
// 64-bit words per block: word `lane` holds columns 0 and 2, byte (r, 0) at
// byte 2r and (r, 2) at byte 2r + 1; word 4 + lane holds columns 1 and 3 the
// same way. An 8 x 8 bit transpose inside every byte position then turns the
// eight words into the eight planes, byte (r, c) of block `lane` landing at
// bit 8 (2r + c / 2) + 4 (c % 2) + lane = 16r + 4c + lane.

[[maybe_unused]] inline std::uint64_t Spread(std::uint32_t v) noexcept {
  std::uint64_t t = v;
  t = (t | (t << 16)) & 0x0000FFFF0000FFFFull;
  return (t | (t << 8)) & 0x00FF00FF00FF00FFull;
}

[[maybe_unused]] inline std::uint32_t Gather(std::uint64_t t) noexcept {
  t &= 0x00FF00FF00FF00FFull;
  t = (t | (t >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(t | (t >> 16));
}

inline void SwapBits(Word& a, Word& b, std::uint64_t mask, unsigned shift) noexcept {
  const Word m = Splat(mask);
  const Word x = a, y = b;
  a = (x & m) | ((y & m) << shift);
  b = ((x >> shift) & m) | (y & ~m);
}

// Its own inverse.
inline void Transpose(Word q[8]) noexcept {
  constexpr std::uint64_t k1 = 0x5555555555555555ull, k2 = 0x3333333333333333ull,
                          k4 = 0x0F0F0F0F0F0F0F0Full;
  SwapBits(q[0], q[1], k1, 1);
  SwapBits(q[2], q[3], k1, 1);
  SwapBits(q[4], q[5], k1, 1);
  SwapBits(q[6], q[7], k1, 1);
  SwapBits(q[0], q[2], k2, 2);
  SwapBits(q[1], q[3], k2, 2);
  SwapBits(q[4], q[6], k2, 2);
  SwapBits(q[5], q[7], k2, 2);
  SwapBits(q[0], q[4], k4, 4);
  SwapBits(q[1], q[5], k4, 4);
  SwapBits(q[2], q[6], k4, 4);
  SwapBits(q[3], q[7], k4, 4);
}

// Loads blocks block(0) .. block(n - 1) (n <= kLanes) into the planes; the
// lanes past n are zero.
#if defined(__SSE2__)
// With SSE2 the spreading is two byte interleaves per block: the block with
// its second half brought down gives [columns 0, 2 | columns 1, 3] at once.
template <typename BlockAt>
inline void Load(Word q[8], std::size_t n, BlockAt&& block) noexcept {
  __m128i u[8];
  for (std::size_t j = 0; j < 8; ++j) {
    if (j < n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block(j)));
      u[j] = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));
    } else {
      u[j] = _mm_setzero_si128();
    }
  }
  for (std::size_t lane = 0; lane < 4; ++lane) {
    q[lane] = reinterpret_cast<Word>(_mm_unpacklo_epi64(u[lane], u[lane + 4]));
    q[4 + lane] = reinterpret_cast<Word>(_mm_unpackhi_epi64(u[lane], u[lane + 4]));
  }
  Transpose(q);
}

// Stores the first n blocks of the planes (which it leaves transposed).
inline void Store(Word q[8], std::size_t n, std::uint8_t* out, std::size_t stride) noexcept {
  Transpose(q);
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  for (std::size_t j = 0; j < n; ++j) {
    const __m128i even = reinterpret_cast<__m128i>(q[j % 4]);
    const __m128i odd = reinterpret_cast<__m128i>(q[4 + j % 4]);
    const __m128i u = j < 4 ? _mm_unpacklo_epi64(even, odd) : _mm_unpackhi_epi64(even, odd);
    const __m128i v = _mm_packus_epi16(_mm_and_si128(u, low_bytes), _mm_srli_epi16(u, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * stride), v);
  }
}
#else
template <typename BlockAt>
inline void Load(Word q[8], std::size_t n, BlockAt&& block) noexcept {
  for (std::size_t k = 0; k < 8; ++k) q[k] = Splat(0);
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint8_t* b = block(j);
    const std::size_t e = j / 4, lane = j % 4;
    SetElement(q[lane], e, Spread(LoadLE32(b)) | (Spread(LoadLE32(b + 8)) << 8));
    SetElement(q[4 + lane], e, Spread(LoadLE32(b + 4)) | (Spread(LoadLE32(b + 12)) << 8));
  }
  Transpose(q);
}

// Stores the first n blocks of the planes (which it leaves transposed).
inline void Store(Word q[8], std::size_t n, std::uint8_t* out, std::size_t stride) noexcept {
  Transpose(q);
  for (std::size_t j = 0; j < n; ++j) {
    std::uint8_t* b = out + j * stride;
    const std::size_t e = j / 4, lane = j % 4;
    const std::uint64_t even = ElementOf(q[lane], e), odd = ElementOf(q[4 + lane], e);
    StoreLE32(b, Gather(even));
    StoreLE32(b + 4, Gather(odd));
    StoreLE32(b + 8, Gather(even >> 8));
    StoreLE32(b + 12, Gather(odd >> 8));
  }
}
#endif

// ---- the round functions -----------------------------------------------------------

// XOR of 0x63 (the S-box's constant) into every byte: bits 0, 1, 5 and 6.
inline void AddSBoxConstant(Word q[8]) noexcept {
  q[0] = ~q[0];
  q[1] = ~q[1];
  q[5] = ~q[5];
  q[6] = ~q[6];
}

// The S-box and its inverse as circuits of XOR and AND gates: the
// S-box of Boyar and Peralta ("A new combinational logic minimization
// technique with applications to cryptology", 2010) and the inverse of the
// same authors' circuit minimization work, which shares its middle: a linear
// layer in, the inversion in GF(2^8) over a tower field (32 AND gates), a
// linear layer out, the affine maps folded into the outer layers. Inputs
// u0..u7 and outputs run from the most significant bit down.

// The inversion in GF(2^8) that both circuits share: from the linear forms
// of their input layers to the 18 products that their output layers combine.
struct Products {
  Word m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60, m61, m62, m63;
};

struct LinearForms {
  Word t1, t2, t3, t4, t6, t8, t9, t10, t13, t14, t15, t16, t17, t19, t20, t22, t23, t24, t25, t26,
      t27, d;
};

[[gnu::always_inline]] inline Products Invert(const LinearForms& f) noexcept {
  const Word t1 = f.t1, t2 = f.t2, t3 = f.t3, t4 = f.t4, t6 = f.t6, t8 = f.t8, t9 = f.t9;
  const Word t10 = f.t10, t13 = f.t13, t14 = f.t14, t15 = f.t15, t16 = f.t16, t17 = f.t17;
  const Word t19 = f.t19, t20 = f.t20, t22 = f.t22, t23 = f.t23, t24 = f.t24, t25 = f.t25;
  const Word t26 = f.t26, t27 = f.t27, d = f.d;
  Products p;
  const Word m1 = t13 & t6;
  const Word m2 = t23 & t8;
  const Word m3 = t14 ^ m1;
  const Word m4 = t19 & d;
  const Word m5 = m4 ^ m1;
  const Word m6 = t3 & t16;
  const Word m7 = t22 & t9;
  const Word m8 = t26 ^ m6;
  const Word m9 = t20 & t17;
  const Word m10 = m9 ^ m6;
  const Word m11 = t1 & t15;
  const Word m12 = t4 & t27;
  const Word m13 = m12 ^ m11;
  const Word m14 = t2 & t10;
  const Word m15 = m14 ^ m11;
  const Word m16 = m3 ^ m2;
  const Word m17 = m5 ^ t24;
  const Word m18 = m8 ^ m7;
  const Word m19 = m10 ^ m15;
  const Word m20 = m16 ^ m13;
  const Word m21 = m17 ^ m15;
  const Word m22 = m18 ^ m13;
  const Word m23 = m19 ^ t25;
  const Word m24 = m22 ^ m23;
  const Word m25 = m22 & m20;
  const Word m26 = m21 ^ m25;
  const Word m27 = m20 ^ m21;
  const Word m28 = m23 ^ m25;
  const Word m29 = m28 & m27;
  const Word m30 = m26 & m24;
  const Word m31 = m20 & m23;
  const Word m32 = m27 & m31;
  const Word m33 = m27 ^ m25;
  const Word m34 = m21 & m22;
  const Word m35 = m24 & m34;
  const Word m36 = m24 ^ m25;
  const Word m37 = m21 ^ m29;
  const Word m38 = m32 ^ m33;
  const Word m39 = m23 ^ m30;
  const Word m40 = m35 ^ m36;
  const Word m41 = m38 ^ m40;
  const Word m42 = m37 ^ m39;
  const Word m43 = m37 ^ m38;
  const Word m44 = m39 ^ m40;
  const Word m45 = m42 ^ m41;
  p.m46 = m44 & t6;
  p.m47 = m40 & t8;
  p.m48 = m39 & d;
  p.m49 = m43 & t16;
  p.m50 = m38 & t9;
  p.m51 = m37 & t17;
  p.m52 = m42 & t15;
  p.m53 = m45 & t27;
  p.m54 = m41 & t10;
  p.m55 = m44 & t13;
  p.m56 = m40 & t23;
  p.m57 = m39 & t19;
  p.m58 = m43 & t3;
  p.m59 = m38 & t22;
  p.m60 = m37 & t20;
  p.m61 = m42 & t1;
  p.m62 = m45 & t4;
  p.m63 = m41 & t2;
  return p;
}

// The S-box: SubBytes on every byte of the planes. The rounds leave out its
// constant 0x63, which their round keys carry instead.
template <bool WithConstant = true>
inline void SubBytes(Word q[8]) noexcept {
  const Word u0 = q[7], u1 = q[6], u2 = q[5], u3 = q[4];
  const Word u4 = q[3], u5 = q[2], u6 = q[1], u7 = q[0];

  const Word t1 = u0 ^ u3;
  const Word t2 = u0 ^ u5;
  const Word t3 = u0 ^ u6;
  const Word t4 = u3 ^ u5;
  const Word t5 = u4 ^ u6;
  const Word t6 = t1 ^ t5;
  const Word t7 = u1 ^ u2;
  const Word t8 = u7 ^ t6;
  const Word t9 = u7 ^ t7;
  const Word t10 = t6 ^ t7;
  const Word t11 = u1 ^ u5;
  const Word t12 = u2 ^ u5;
  const Word t13 = t3 ^ t4;
  const Word t14 = t6 ^ t11;
  const Word t15 = t5 ^ t11;
  const Word t16 = t5 ^ t12;
  const Word t17 = t9 ^ t16;
  const Word t18 = u3 ^ u7;
  const Word t19 = t7 ^ t18;
  const Word t20 = t1 ^ t19;
  const Word t21 = u6 ^ u7;
  const Word t22 = t7 ^ t21;
  const Word t23 = t2 ^ t22;
  const Word t24 = t2 ^ t10;
  const Word t25 = t20 ^ t17;
  const Word t26 = t3 ^ t16;
  const Word t27 = t1 ^ t12;

  const Products p = Invert({t1,  t2,  t3,  t4,  t6,  t8,  t9,  t10, t13, t14, t15,
                             t16, t17, t19, t20, t22, t23, t24, t25, t26, t27, u7});
  const Word l0 = p.m61 ^ p.m62;
  const Word l1 = p.m50 ^ p.m56;
  const Word l2 = p.m46 ^ p.m48;
  const Word l3 = p.m47 ^ p.m55;
  const Word l4 = p.m54 ^ p.m58;
  const Word l5 = p.m49 ^ p.m61;
  const Word l6 = p.m62 ^ l5;
  const Word l7 = p.m46 ^ l3;
  const Word l8 = p.m51 ^ p.m59;
  const Word l9 = p.m52 ^ p.m53;
  const Word l10 = p.m53 ^ l4;
  const Word l11 = p.m60 ^ l2;
  const Word l12 = p.m48 ^ p.m51;
  const Word l13 = p.m50 ^ l0;
  const Word l14 = p.m52 ^ p.m61;
  const Word l15 = p.m55 ^ l1;
  const Word l16 = p.m56 ^ l0;
  const Word l17 = p.m57 ^ l1;
  const Word l18 = p.m58 ^ l8;
  const Word l19 = p.m63 ^ l4;
  const Word l20 = l0 ^ l1;
  const Word l21 = l1 ^ l7;
  const Word l22 = l3 ^ l12;
  const Word l23 = l18 ^ l2;
  const Word l24 = l15 ^ l9;
  const Word l25 = l6 ^ l10;
  const Word l26 = l7 ^ l9;
  const Word l27 = l8 ^ l10;
  const Word l28 = l11 ^ l14;
  const Word l29 = l11 ^ l17;

  q[7] = l6 ^ l24;
  q[6] = l16 ^ l26;
  q[5] = l19 ^ l28;
  q[4] = l6 ^ l21;
  q[3] = l20 ^ l22;
  q[2] = l25 ^ l29;
  q[1] = l13 ^ l27;
  q[0] = l6 ^ l23;
  if (WithConstant) AddSBoxConstant(q);
}

// The inverse S-box of every byte XOR 0x63: the constant that the circuit's
// input layer would add stands in the round keys instead.
inline void InvSubBytes(Word q[8]) noexcept {
  const Word u0 = q[7], u1 = q[6], u2 = q[5], u3 = q[4];
  const Word u4 = q[3], u5 = q[2], u6 = q[1], u7 = q[0];

  const Word r5 = u6 ^ u7;
  const Word r13 = u1 ^ u6;
  const Word r17 = u2 ^ u5;
  const Word r18 = u5 ^ u6;
  const Word r19 = u2 ^ u4;
  const Word t1 = u3 ^ u4;
  const Word t2 = u0 ^ u1;
  const Word t3 = t1 ^ r5;
  const Word t23 = u0 ^ u3;
  const Word t8 = u1 ^ t23;
  const Word t4 = u4 ^ t8;
  const Word t22 = u1 ^ u3;
  const Word t6 = t22 ^ r17;
  const Word t9 = u7 ^ t1;
  const Word t24 = u4 ^ u7;
  const Word t10 = t2 ^ t24;
  const Word t13 = t2 ^ r5;
  const Word t14 = t10 ^ r18;
  const Word t27 = t1 ^ r18;
  const Word t15 = t10 ^ t27;
  const Word t16 = r13 ^ r19;
  const Word t19 = t22 ^ r5;
  const Word t17 = u2 ^ t19;
  const Word t20 = t24 ^ r13;
  const Word t25 = u2 ^ t1;
  const Word t26 = t3 ^ t16;
  const Word d = u0 ^ r17;

  const Products p = Invert({t1,  t2,  t3,  t4,  t6,  t8,  t9,  t10, t13, t14, t15,
                             t16, t17, t19, t20, t22, t23, t24, t25, t26, t27, d});

  const Word p0 = p.m52 ^ p.m61;
  const Word p1 = p.m58 ^ p.m59;
  const Word p2 = p.m54 ^ p.m62;
  const Word p3 = p.m47 ^ p.m50;
  const Word p4 = p.m48 ^ p.m56;
  const Word p5 = p.m46 ^ p.m51;
  const Word p6 = p.m49 ^ p.m60;
  const Word p7 = p0 ^ p1;
  const Word p8 = p.m50 ^ p.m53;
  const Word p9 = p.m55 ^ p.m63;
  const Word p10 = p.m57 ^ p4;
  const Word p11 = p0 ^ p3;
  const Word p12 = p.m46 ^ p.m48;
  const Word p13 = p.m49 ^ p.m51;
  const Word p14 = p.m49 ^ p.m62;
  const Word p15 = p.m54 ^ p.m59;
  const Word p16 = p.m57 ^ p.m61;
  const Word p17 = p.m58 ^ p2;
  const Word p18 = p.m63 ^ p5;
  const Word p19 = p2 ^ p3;
  const Word p20 = p4 ^ p6;
  const Word p22 = p2 ^ p7;
  const Word p23 = p7 ^ p8;
  const Word p24 = p5 ^ p7;
  const Word p25 = p6 ^ p10;
  const Word p26 = p9 ^ p11;
  const Word p27 = p10 ^ p18;
  const Word p28 = p11 ^ p25;
  const Word p29 = p15 ^ p20;

  q[7] = p13 ^ p22;
  q[6] = p26 ^ p29;
  q[5] = p17 ^ p28;
  q[4] = p12 ^ p22;
  q[3] = p23 ^ p27;
  q[2] = p19 ^ p24;
  q[1] = p14 ^ p23;
  q[0] = p9 ^ p16;
}

// Row r of every block sits in bits 16r .. 16r + 15 of an element, column c
// in its nibble c: ShiftRows turns row r's nibbles by r places. Two swaps of
// nibbles do it for every row: at distance 4 (nibbles 0 <-> 1 and 2 <-> 3 of
// rows 1 and 3), then at distance 8 (1 <-> 3 in row 1, 0 <-> 2 and 1 <-> 3
// in row 2, 0 <-> 2 in row 3). The inverse makes the same swaps the other
// way round; ShiftRows twice is the second swap alone, on rows 1 and 3.
constexpr std::uint64_t kNearSwap = 0x0F0F00000F0F0000ull;
constexpr std::uint64_t kFarSwap = 0x000F00FF00F00000ull;
constexpr std::uint64_t kTwiceSwap = 0x00FF000000FF0000ull;

inline Word SwapAt(Word x, std::uint64_t mask, unsigned distance) noexcept {
  const Word t = ((x >> distance) ^ x) & Splat(mask);
  return x ^ t ^ (t << distance);
}

// ShiftRows applied `power` times (0 to 3; three times is the inverse).
inline void ShiftRowsPower(Word q[8], int power) noexcept {
  switch (power & 3) {
    case 1:
      for (int i = 0; i < 8; ++i) q[i] = SwapAt(SwapAt(q[i], kNearSwap, 4), kFarSwap, 8);
      break;
    case 2:
      for (int i = 0; i < 8; ++i) q[i] = SwapAt(q[i], kTwiceSwap, 8);
      break;
    case 3:
      for (int i = 0; i < 8; ++i) q[i] = SwapAt(SwapAt(q[i], kFarSwap, 8), kNearSwap, 4);
      break;
    default:
      break;
  }
}

// ---- the rounds without ShiftRows -------------------------------------------------
// The rounds never move bytes for ShiftRows ("fixslicing"). After j rounds
// have left it out, the byte of row r that belongs to column c stands in
// column c + j r (decryption, leaving out InvShiftRows: c - j r). SubBytes
// does not care where a byte stands; each round key is laid out the same way
// in advance; MixColumns finds row r + 1 of a column in the next row j
// columns on; and the last round puts the bytes where they belong. Every
// cipher here has 10 or 14 rounds, which leaves the bytes two places out.

// Each 16-bit row group turned right by `bits` (a multiple of 4 below 16):
// nibble c takes the nibble c + bits / 4.
template <unsigned Bits>
inline Word TurnGroups(Word x) noexcept {
  if constexpr (Bits % 16 == 0) {
    return x;
  } else {
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
    const Halves h = reinterpret_cast<Halves>(x);
    return reinterpret_cast<Word>((h >> Bits) | (h << (16 - Bits)));
#else
    constexpr std::uint64_t low = 0x0001000100010001ull * ((0xFFFFu >> Bits) & 0xFFFFu);
    return ((x >> Bits) & Splat(low)) | ((x << (16 - Bits)) & Splat(~low));
#endif
  }
}

// Row r + 1 of every column brought to row r, with columns J apart.
template <int J>
inline Word NextRow(Word x) noexcept {
  return TurnGroups<4 * (J & 3)>(RotR16(x));
}
// Rows r + 2 brought to row r.
template <int J>
inline Word RowAfterNext(Word x) noexcept {
  return TurnGroups<(8 * (J & 3)) % 16>(RotR32(x));
}

// MixColumns: row r of a column becomes 2 (a_r ^ a_{r+1}) ^ a_{r+1} ^ a_{r+2}
// ^ a_{r+3}, where a_{r+2} ^ a_{r+3} is a_r ^ a_{r+1} two rows on; doubling
// in GF(2^8) moves each plane up one and folds plane 7 back in.
template <int J>
inline void MixColumns(Word q[8]) noexcept {
  Word r1[8], t[8];
  for (int i = 0; i < 8; ++i) {
    r1[i] = NextRow<J>(q[i]);
    t[i] = q[i] ^ r1[i];
  }
  q[0] = t[7] ^ r1[0] ^ RowAfterNext<J>(t[0]);
  q[1] = t[0] ^ t[7] ^ r1[1] ^ RowAfterNext<J>(t[1]);
  q[2] = t[1] ^ r1[2] ^ RowAfterNext<J>(t[2]);
  q[3] = t[2] ^ t[7] ^ r1[3] ^ RowAfterNext<J>(t[3]);
  q[4] = t[3] ^ t[7] ^ r1[4] ^ RowAfterNext<J>(t[4]);
  q[5] = t[4] ^ r1[5] ^ RowAfterNext<J>(t[5]);
  q[6] = t[5] ^ r1[6] ^ RowAfterNext<J>(t[6]);
  q[7] = t[6] ^ r1[7] ^ RowAfterNext<J>(t[7]);
}

// InvMixColumns is MixColumns after the map a_r -> a_r ^ 4 (a_r ^ a_{r+2})
// (the polynomial 0B x^3 + 0D x^2 + 09 x + 0E is (03 x^3 + x^2 + x + 02)
// times (04 x^2 + 05) modulo x^4 + 1).
template <int J>
inline void InvMixColumns(Word q[8]) noexcept {
  Word u[8];
  for (int i = 0; i < 8; ++i) u[i] = q[i] ^ RowAfterNext<J>(q[i]);
  // Times 4: each plane up two, planes 6 and 7 folded back in.
  q[0] ^= u[6];
  q[1] ^= u[7] ^ u[6];
  q[2] ^= u[0] ^ u[7];
  q[3] ^= u[1] ^ u[6];
  q[4] ^= u[2] ^ u[7] ^ u[6];
  q[5] ^= u[3] ^ u[7];
  q[6] ^= u[4];
  q[7] ^= u[5];
  MixColumns<J>(q);
}

inline void AddRoundKey(Word q[8], const Word k[8]) noexcept {
  for (int i = 0; i < 8; ++i) q[i] ^= k[i];
}

// ---- round keys ------------------------------------------------------------------
// The round keys of one batch, each laid out like the planes; the schedules
// that make them are in aes_bitsliced_schedule.cpp.

struct Schedule {
  Word keys[15][8];
};

// The AES-128 schedules of `groups` (1 to 4) batches made together, sharing
// their S-boxes: batch g's lanes j < lanes[g] keyed by the 16 bytes at
// keys[g][j], the others zero.
void Expand128(Schedule* const* ks, std::size_t groups, const std::size_t* lanes,
               const std::uint8_t* const keys[][kLanes]) noexcept;
// One AES-256 key in every lane.
void Expand256(Schedule& ks, const std::uint8_t key[32]) noexcept;
// Lays a schedule's round keys out for the rounds of one direction (see the
// rounds below); every schedule passes through here once before use.
void LayOutKeys(Schedule& ks, int rounds, bool encrypt) noexcept;

// ---- the ciphers on a batch ------------------------------------------------------

template <int J>
inline void EncryptRound(Word q[8], const Word key[8]) noexcept {
  SubBytes<false>(q);
  MixColumns<J>(q);
  AddRoundKey(q, key);
}

template <int J>
inline void DecryptRound(Word q[8], const Word key[8]) noexcept {
  InvSubBytes(q);
  AddRoundKey(q, key);
  InvMixColumns<J>(q);
}

inline void EncryptBatch(const Schedule& ks, int rounds, Word q[8]) noexcept {
  AddRoundKey(q, ks.keys[0]);
  for (int r = 1; r < rounds; r += 4) {
    EncryptRound<1>(q, ks.keys[r]);
    if (r + 1 == rounds) break;
    EncryptRound<2>(q, ks.keys[r + 1]);
    EncryptRound<3>(q, ks.keys[r + 2]);
    EncryptRound<0>(q, ks.keys[r + 3]);
  }
  SubBytes<false>(q);
  AddRoundKey(q, ks.keys[rounds]);
  ShiftRowsPower(q, rounds);
}

// The inverse cipher of FIPS 197 (section 5.3), on the encryption round keys
// taken in reverse order.
inline void DecryptBatch(const Schedule& ks, int rounds, Word q[8]) noexcept {
  AddRoundKey(q, ks.keys[rounds]);
  for (int k = 1; k < rounds; k += 4) {
    DecryptRound<3>(q, ks.keys[rounds - k]);
    if (k + 1 == rounds) break;
    DecryptRound<2>(q, ks.keys[rounds - k - 1]);
    DecryptRound<1>(q, ks.keys[rounds - k - 2]);
    DecryptRound<0>(q, ks.keys[rounds - k - 3]);
  }
  InvSubBytes(q);
  AddRoundKey(q, ks.keys[0]);
  ShiftRowsPower(q, (4 - rounds % 4) % 4);
}

template <bool Encrypt>
inline void Cipher(const Schedule& ks, int rounds, Word q[8]) noexcept {
  if (Encrypt) {
    EncryptBatch(ks, rounds, q);
  } else {
    DecryptBatch(ks, rounds, q);
  }
}

}  // namespace velt::aes_bitsliced
