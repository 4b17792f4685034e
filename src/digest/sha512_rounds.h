// What every SHA-512 compression path shares: the constants, the round
// functions, the round macros and the portable compression body (inlined into
// the portable and the BMI2 paths, so that each is compiled for its own
// instruction sets). Internal to src/digest/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/endian.h"
#include "support/wipe.h"

namespace velt::sha512 {

inline constexpr std::size_t kBlockSize = 128;

// The first 64 bits of the fractional parts of the cube roots of the first
// 80 primes.
inline constexpr std::uint64_t kK[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The first 64 bits of the fractional parts of the square roots of the first
// eight primes.
inline constexpr std::uint64_t kInitial[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

inline constexpr std::uint64_t Ch(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  return z ^ (x & (y ^ z));
}
inline constexpr std::uint64_t Maj(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  return (x & y) | (z & (x | y));
}
inline constexpr std::uint64_t Sigma0(std::uint64_t x) {
  return RotR64(x, 28) ^ RotR64(x, 34) ^ RotR64(x, 39);
}
inline constexpr std::uint64_t Sigma1(std::uint64_t x) {
  return RotR64(x, 14) ^ RotR64(x, 18) ^ RotR64(x, 41);
}
inline constexpr std::uint64_t sigma0(std::uint64_t x) {
  return RotR64(x, 1) ^ RotR64(x, 8) ^ (x >> 7);
}
inline constexpr std::uint64_t sigma1(std::uint64_t x) {
  return RotR64(x, 19) ^ RotR64(x, 61) ^ (x >> 6);
}

// One round, the working variables named in place rather than moved: round
// i of a group of eight takes them rotated by i. The schedule keeps only the
// sixteen words the next rounds need.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, k, w)                  \
  do {                                                              \
    const std::uint64_t t1 = (h + k + w + Ch(e, f, g)) + Sigma1(e); \
    d += t1;                                                        \
    h = t1 + (Sigma0(a) + Maj(a, b, c));                            \
  } while (false)

#define SHA512_SCHEDULE(w, j) \
  (w[(j)&15] += sigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + sigma0(w[((j) + 1) & 15]))

#define SHA512_EIGHT(r, W)                                       \
  SHA512_ROUND(a, b, c, d, e, f, g, h, kK[(r) + 0], W((r) + 0)); \
  SHA512_ROUND(h, a, b, c, d, e, f, g, kK[(r) + 1], W((r) + 1)); \
  SHA512_ROUND(g, h, a, b, c, d, e, f, kK[(r) + 2], W((r) + 2)); \
  SHA512_ROUND(f, g, h, a, b, c, d, e, kK[(r) + 3], W((r) + 3)); \
  SHA512_ROUND(e, f, g, h, a, b, c, d, kK[(r) + 4], W((r) + 4)); \
  SHA512_ROUND(d, e, f, g, h, a, b, c, kK[(r) + 5], W((r) + 5)); \
  SHA512_ROUND(c, d, e, f, g, h, a, b, kK[(r) + 6], W((r) + 6)); \
  SHA512_ROUND(b, c, d, e, f, g, h, a, kK[(r) + 7], W((r) + 7))

// The compression body, compiled twice: for every CPU, and with BMI2's
// rotations (which leave their source intact and save the copies) for the
// CPUs that have them, chosen at run time.
[[gnu::always_inline]] inline void CompressBlocks(std::uint64_t state[8], const std::uint8_t* data,
                                                  std::size_t blocks) noexcept {
  std::uint64_t w[16];
  for (; blocks > 0; --blocks, data += kBlockSize) {
    for (int t = 0; t < 16; ++t) w[t] = LoadBE64(data + 8 * t);
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];

#define SHA512_LOADED(j) w[(j)&15]
#define SHA512_NEXT(j) SHA512_SCHEDULE(w, j)
    SHA512_EIGHT(0, SHA512_LOADED);
    SHA512_EIGHT(8, SHA512_LOADED);
    for (int r = 16; r < 80; r += 16) {
      SHA512_EIGHT(r, SHA512_NEXT);
      SHA512_EIGHT(r + 8, SHA512_NEXT);
    }
#undef SHA512_LOADED
#undef SHA512_NEXT

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  SecureWipe(w, sizeof w);
}

// Keeps `x` as the value computed so far: the compiler may not fold it into
// a later sum in another order. The rounds below are written for the length
// of their dependency chains, which reassociating the additions undoes.
#define SHA512_KEEP(x) __asm__("" : "+r"(x))

// One round on a precomputed word plus constant, summed for short
// dependency chains: T1 = h + kw + Ch(e, f, g) + Sigma1(e) with Sigma1, the
// slowest term, added last, and the new e as d plus the partial sum before
// Sigma1 comes in, so that four operations lead from e to the new e; the new
// a is T1 + Maj(a, b, c) + Sigma0(a), with Maj(a, b, c) as
// ((a ^ b) & (b ^ c)) ^ b. Ch's two halves have no bits in common and are
// added.
#define SHA512_ROUND_PRECOMPUTED(a, b, c, d, e, f, g, h, kw) \
  do {                                                       \
    std::uint64_t sum = h + (kw);                            \
    sum += e & f;                                            \
    sum += ~e & g;                                           \
    SHA512_KEEP(sum);                                        \
    d += sum;                                                \
    SHA512_KEEP(d);                                          \
    const std::uint64_t s1 = Sigma1(e);                      \
    d += s1;                                                 \
    sum += s1;                                               \
    sum += ((a ^ b) & (b ^ c)) ^ b;                          \
    h = sum + Sigma0(a);                                     \
  } while (false)

}  // namespace velt::sha512
