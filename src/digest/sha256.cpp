#include "digest/sha256.h"

#include <array>
#include <cstring>

#include "support/endian.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

// FIPS 180-2, section 4.2.2: the first 32 bits of the fractional parts of the
// cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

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

void SHA256Compress(SHA256State& state, const std::uint8_t block[64]) noexcept {
  std::uint32_t w[64];
  for (std::size_t t = 0; t < 16; ++t) w[t] = LoadBE32(block + 4 * t);
  for (std::size_t t = 16; t < 64; ++t) {
    w[t] = SmallSigma1(w[t - 2]) + w[t - 7] + SmallSigma0(w[t - 15]) + w[t - 16];
  }
  std::uint32_t a = state.chaining[0], b = state.chaining[1], c = state.chaining[2],
                d = state.chaining[3], e = state.chaining[4], f = state.chaining[5],
                g = state.chaining[6], h = state.chaining[7];
  for (std::size_t t = 0; t < 64; ++t) {
    const std::uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + kRoundConstants[t] + w[t];
    const std::uint32_t t2 = BigSigma0(a) + Maj(a, b, c);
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

void SHA256Process(SHA256State& state, const std::uint8_t* data, std::uint32_t length) noexcept {
  while (length > 0) {
    if (state.fill == 0 && length >= 64) {
      // Whole blocks of the input are compressed where they stand.
      SHA256Compress(state, data);
      state.bit_count += 512;
      data += 64;
      length -= 64;
      continue;
    }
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
  state.bit_count += std::uint64_t{state.fill} * 8;
  state.buffer[state.fill++] = 0x80;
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

CryptStatus SHA256Hash(const std::uint8_t* data, std::uint32_t length,
                       std::uint8_t digest[32]) noexcept {
  WipedBuffer memory(sizeof(SHA256State));
  if (!memory.ok()) return STATUS_NO_MEMORY;
  auto* state = reinterpret_cast<SHA256State*>(memory.data());
  SHA256Init(*state);
  SHA256Process(*state, data, length);
  SHA256Done(*state, digest);
  return STATUS_OK;
}

}  // namespace velt
