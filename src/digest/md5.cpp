#include "digest/md5.h"

#include <cstring>

#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

// T[i] = floor(2^32 * |sin(i + 1)|), as RFC 1321 lists them.
constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return z ^ (x & (y ^ z));
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return y ^ (x | ~z);
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s). The word and the
// constant go in first, while b is still being computed; f, which needs b,
// comes last, so that each step waits only for f, the rotation and one add.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  a += f(b, c, d);                       \
  a = RotL32(a, s) + (b)

// G(b, c, d) = (b & d) | (c & ~d): the two parts have no bit in common, so
// they add; the part without b goes in early.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
  a += (x) + (t) + ((c) & ~(d));        \
  a += (b) & (d);                       \
  a = RotL32(a, s) + (b)

}  // namespace

void MD5Compress(MD5State& chaining, const std::uint8_t* data, std::size_t blocks) noexcept {
  std::uint32_t* state = chaining.words;
  std::uint32_t x[16];
  for (; blocks > 0; --blocks, data += kMD5BlockSize) {
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1: words in order, shifts 7 12 17 22.
    for (int i = 0; i < 16; i += 4) {
      MD5_STEP(F, a, b, c, d, x[i], kT[i], 7);
      MD5_STEP(F, d, a, b, c, x[i + 1], kT[i + 1], 12);
      MD5_STEP(F, c, d, a, b, x[i + 2], kT[i + 2], 17);
      MD5_STEP(F, b, c, d, a, x[i + 3], kT[i + 3], 22);
    }
    // Round 2: word (1 + 5i) mod 16, shifts 5 9 14 20.
    for (int i = 16; i < 32; i += 4) {
      MD5_STEP_G(a, b, c, d, x[(5 * i + 1) % 16], kT[i], 5);
      MD5_STEP_G(d, a, b, c, x[(5 * i + 6) % 16], kT[i + 1], 9);
      MD5_STEP_G(c, d, a, b, x[(5 * i + 11) % 16], kT[i + 2], 14);
      MD5_STEP_G(b, c, d, a, x[(5 * i + 16) % 16], kT[i + 3], 20);
    }
    // Round 3: word (5 + 3i) mod 16, shifts 4 11 16 23.
    for (int i = 32; i < 48; i += 4) {
      MD5_STEP(H, a, b, c, d, x[(3 * i + 5) % 16], kT[i], 4);
      MD5_STEP(H, d, a, b, c, x[(3 * i + 8) % 16], kT[i + 1], 11);
      MD5_STEP(H, c, d, a, b, x[(3 * i + 11) % 16], kT[i + 2], 16);
      MD5_STEP(H, b, c, d, a, x[(3 * i + 14) % 16], kT[i + 3], 23);
    }
    // Round 4: word 7i mod 16, shifts 6 10 15 21.
    for (int i = 48; i < 64; i += 4) {
      MD5_STEP(I, a, b, c, d, x[(7 * i) % 16], kT[i], 6);
      MD5_STEP(I, d, a, b, c, x[(7 * i + 7) % 16], kT[i + 1], 10);
      MD5_STEP(I, c, d, a, b, x[(7 * i + 14) % 16], kT[i + 2], 15);
      MD5_STEP(I, b, c, d, a, x[(7 * i + 21) % 16], kT[i + 3], 21);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
  SecureWipe(x, sizeof x);
}

#undef MD5_STEP
#undef MD5_STEP_G

void MD5Init(MD5State& state) noexcept {
  for (int i = 0; i < 4; ++i) state.words[i] = kInitial[i];
}

void MD5Done(MD5State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
             std::uint8_t digest[kMD5DigestSize]) noexcept {
  // The tail, the 0x80 byte, zeros to 56 mod 64 and the bit count: one
  // block when the tail is 55 bytes or fewer, else two.
  std::uint8_t last[2 * kMD5BlockSize];
  const std::size_t blocks = rest < 56 ? 1 : 2;
  std::memcpy(last, tail, rest);
  last[rest] = 0x80;
  std::memset(last + rest + 1, 0, blocks * kMD5BlockSize - rest - 1);
  StoreLE64(last + blocks * kMD5BlockSize - 8, static_cast<std::uint64_t>(length) << 3);
  MD5Compress(state, last, blocks);
  for (int i = 0; i < 4; ++i) StoreLE32(digest + 4 * i, state.words[i]);
  SecureWipe(last, blocks * kMD5BlockSize);
}

}  // namespace velt
