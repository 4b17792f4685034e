/*
 * Hashes a message fed in pieces into a 32-byte digest. SHA256Init must come first, then the
 * SHA256Process calls, then SHA256Done. SHA256Process gathers partial blocks in the state's buffer
 * and hands full ones to SHA256Compress, which runs either a processor-specific routine or the
 * portable one here. SHA256Done sends the padding down the same route. The bit count moves in
 * whole blocks until SHA256Done adds the leftover bytes.
 */
#include "digest/sha256.h"

#include <array>
#include <cstring>

#include "digest/sha256_constants.h"
#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

// FIPS 180-2, section 5.3.2.
constexpr std::array<std::uint32_t, 8> kInitialHash = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t Ch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) ^ (~x & z);
}
constexpr std::uint32_t Maj(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) ^ (x & z) ^ (y & z);
}
constexpr std::uint32_t BigSigma0(std::uint32_t x) {
  return RotR32(x, 2) ^ RotR32(x, 13) ^ RotR32(x, 22);
}
constexpr std::uint32_t BigSigma1(std::uint32_t x) {
  return RotR32(x, 6) ^ RotR32(x, 11) ^ RotR32(x, 25);
}
constexpr std::uint32_t SmallSigma0(std::uint32_t x) {
  return RotR32(x, 7) ^ RotR32(x, 18) ^ (x >> 3);
}
constexpr std::uint32_t SmallSigma1(std::uint32_t x) {
  return RotR32(x, 17) ^ RotR32(x, 19) ^ (x >> 10);
}

}  // namespace

void SHA256Init(SHA256State& state) noexcept {
  state.bit_count = 0;
  state.fill = 0;
  for (std::size_t i = 0; i < 8; ++i) state.chaining[i] = kInitialHash[i];
}

namespace {

void CompressPortable(SHA256State& state, const std::uint8_t block[64]) noexcept {
  std::uint32_t w[64];
  for (std::size_t t = 0; t < 16; ++t) w[t] = LoadBE32(block + 4 * t);
  for (std::size_t t = 16; t < 64; ++t) {
    // Each word depends on four earlier ones, so the order is fixed: w[16] takes w[14], w[9], w[1]
    // and w[0].
    w[t] = SmallSigma1(w[t - 2]) + w[t - 7] + SmallSigma0(w[t - 15]) + w[t - 16];
  }
  std::uint32_t a = state.chaining[0], b = state.chaining[1], c = state.chaining[2],
                d = state.chaining[3], e = state.chaining[4], f = state.chaining[5],
                g = state.chaining[6], h = state.chaining[7];
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + kSHA256RoundConstants[t] + w[t];
    const std::uint32_t t2 = BigSigma0(a) + Maj(a, b, c);
    // A round computes only e and a anew; the other words move along by one. The moves start at h
    // so that each word is read before it is overwritten: e must take d + t1 before d becomes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state.chaining[0] += a;
  state.chaining[1] += b;
  state.chaining[2] += c;
  state.chaining[3] += d;
  state.chaining[4] += e;
  state.chaining[5] += f;
  state.chaining[6] += g;
  state.chaining[7] += h;
  SecureWipe(w, sizeof w);
}

}  // namespace

void SHA256Compress(SHA256State& state, const std::uint8_t block[64], SHA256Path path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case SHA256Path::kShaNi:
      SHA256CompressShaNi(state, block);
      return;
#endif
#if VELT_ARM64
    case SHA256Path::kArmv8:
      SHA256CompressArmv8(state, block);
      return;
#endif
    default:
      CompressPortable(state, block);
  }
}

void SHA256Process(SHA256State& state, const std::uint8_t* data, std::uint32_t length) noexcept {
  while (length > 0) {
    // Reading in place is right only with an empty buffer; otherwise the waiting bytes, which come
    // earlier in the message, would be overtaken.
    if (state.fill == 0 && length >= 64) {
      // Whole blocks of the input are compressed where they stand.
      SHA256Compress(state, data);
      state.bit_count += 512;
      data += 64;
      length -= 64;
      continue;
    }
    // With 60 bytes waiting and 100 given, 4 complete the buffered block, the next 64 are
    // compressed in place and the last 32 wait.
    const std::uint32_t room = 64 - state.fill;
    const std::uint32_t take = length < room ? length : room;
    std::memcpy(state.buffer + state.fill, data, take);
    state.fill += take;
    data += take;
    length -= take;
    if (state.fill == 64) {
      SHA256Compress(state, state.buffer);
      state.bit_count += 512;
      state.fill = 0;
    }
  }
}

void SHA256Done(SHA256State& state, std::uint8_t digest[32]) noexcept {
  // This must precede the marker byte, which raises fill: the count covers message bits only, so 3
  // waiting bytes add 24.
  state.bit_count += std::uint64_t{state.fill} * 8;
  state.buffer[state.fill++] = 0x80;
  // The count takes the block's last 8 bytes. With 55 bytes waiting, the marker makes 56 and one
  // block is enough; with 56 it makes 57, so this block is zero-filled and the count goes into a
  // further one.
  if (state.fill > 56) {
    std::memset(state.buffer + state.fill, 0, 64 - state.fill);
    SHA256Compress(state, state.buffer);
    state.fill = 0;
  }
  std::memset(state.buffer + state.fill, 0, 56 - state.fill);
  StoreBE64(state.buffer + 56, state.bit_count);
  SHA256Compress(state, state.buffer);
  for (std::size_t i = 0; i < 8; ++i) StoreBE32(digest + 4 * i, state.chaining[i]);
}

}  // namespace velt
