#include "cipher/blowfish.h"

#include <cstring>

#include "cipher/blowfish_tables.h"
#include "support/endian.h"

namespace velt {

namespace {

constexpr int kRounds = 16;
constexpr std::size_t kLanes = 4;  // blocks in flight at once under one schedule

inline std::uint32_t F(const BlowFishKeySchedule& ks, std::uint32_t x) noexcept {
  return ((ks.s[0][x >> 24] + ks.s[1][(x >> 16) & 0xFF]) ^ ks.s[2][(x >> 8) & 0xFF]) +
         ks.s[3][x & 0xFF];
}

// The sixteen rounds on N blocks side by side: L ^= P[i], R ^= F(L), swap;
// the last swap undone; then the output whitening. Encryption takes P1 ...
// P18 in order, decryption P18 ... P1. Each schedule may be its own (key
// expansion of several keys) or all the same (blocks under one key).
template <bool Encrypt, std::size_t N>
inline void Halves(const BlowFishKeySchedule* const (&ks)[N], std::uint32_t (&l)[N],
                   std::uint32_t (&r)[N]) noexcept {
  for (int i = 0; i < kRounds; i += 2) {
    const int a = Encrypt ? i : kRounds + 1 - i;
    const int b = Encrypt ? i + 1 : kRounds - i;
    for (std::size_t j = 0; j < N; ++j) {
      l[j] ^= ks[j]->p[a];
      r[j] ^= F(*ks[j], l[j]);
      r[j] ^= ks[j]->p[b];
      l[j] ^= F(*ks[j], r[j]);
    }
  }
  for (std::size_t j = 0; j < N; ++j) {
    const std::uint32_t t = l[j];
    l[j] = r[j] ^ ks[j]->p[Encrypt ? kRounds + 1 : 0];
    r[j] = t ^ ks[j]->p[Encrypt ? kRounds : 1];
  }
}

// The key mixed into P1 ... P18: the key bytes read cyclically, four to a
// big-endian word, 72 reads in all; then the S-boxes set to their initial
// values.
void MixKey(const std::uint8_t* key, std::size_t length, BlowFishKeySchedule& ks) noexcept {
  std::size_t next = 0;
  for (int i = 0; i < kRounds + 2; ++i) {
    std::uint32_t word = 0;
    for (int j = 0; j < 4; ++j) {
      std::uint8_t byte = 0;
      if (length != 0) {
        byte = key[next];
        next = next + 1 == length ? 0 : next + 1;
      }
      word = (word << 8) | byte;
    }
    ks.p[i] = blowfish::kInitialP[i] ^ word;
  }
  std::memcpy(ks.s, blowfish::kInitialS, sizeof ks.s);
}

// Replaces P1 ... P18, then S1[0] ... S4[255], two words at a time, each pair
// by the encryption of the previous one under the tables as they stand:
// 9 + 512 = 521 encryptions, for N schedules side by side.
template <std::size_t N>
void Churn(BlowFishKeySchedule* const (&ks)[N]) noexcept {
  const BlowFishKeySchedule* view[N];
  std::uint32_t l[N] = {}, r[N] = {};
  for (std::size_t j = 0; j < N; ++j) view[j] = ks[j];
  for (int i = 0; i < kRounds + 2; i += 2) {
    Halves<true, N>(view, l, r);
    for (std::size_t j = 0; j < N; ++j) {
      ks[j]->p[i] = l[j];
      ks[j]->p[i + 1] = r[j];
    }
  }
  for (int box = 0; box < 4; ++box) {
    for (int k = 0; k < 256; k += 2) {
      Halves<true, N>(view, l, r);
      for (std::size_t j = 0; j < N; ++j) {
        ks[j]->s[box][k] = l[j];
        ks[j]->s[box][k + 1] = r[j];
      }
    }
  }
}

template <bool Encrypt>
void RunBlocks(const BlowFishKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
               std::size_t count) noexcept {
  std::size_t k = 0;
  const BlowFishKeySchedule* const four[kLanes] = {&schedule, &schedule, &schedule, &schedule};
  for (; k + kLanes <= count; k += kLanes) {
    std::uint32_t l[kLanes], r[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) {
      l[j] = LoadBE32(data + (k + j) * stride);
      r[j] = LoadBE32(data + (k + j) * stride + 4);
    }
    Halves<Encrypt, kLanes>(four, l, r);
    for (std::size_t j = 0; j < kLanes; ++j) {
      StoreBE32(data + (k + j) * stride, l[j]);
      StoreBE32(data + (k + j) * stride + 4, r[j]);
    }
  }
  const BlowFishKeySchedule* const one[1] = {&schedule};
  for (; k < count; ++k) {
    std::uint32_t l[1] = {LoadBE32(data + k * stride)}, r[1] = {LoadBE32(data + k * stride + 4)};
    Halves<Encrypt, 1>(one, l, r);
    StoreBE32(data + k * stride, l[0]);
    StoreBE32(data + k * stride + 4, r[0]);
  }
}

}  // namespace

void BlowFishExpandKey(const std::uint8_t* key, std::size_t length,
                       BlowFishKeySchedule& schedule) noexcept {
  MixKey(key, length, schedule);
  BlowFishKeySchedule* const one[1] = {&schedule};
  Churn<1>(one);
}

void BlowFishExpandKeyPair(const std::uint8_t* key_a, std::size_t length_a, BlowFishKeySchedule& a,
                           const std::uint8_t* key_b, std::size_t length_b,
                           BlowFishKeySchedule& b) noexcept {
  MixKey(key_a, length_a, a);
  MixKey(key_b, length_b, b);
  BlowFishKeySchedule* const two[2] = {&a, &b};
  Churn<2>(two);
}

void BlowFishEncryptBlocks(const BlowFishKeySchedule& schedule, std::uint8_t* data,
                           std::size_t stride, std::size_t count) noexcept {
  RunBlocks<true>(schedule, data, stride, count);
}

void BlowFishDecryptBlocks(const BlowFishKeySchedule& schedule, std::uint8_t* data,
                           std::size_t stride, std::size_t count) noexcept {
  RunBlocks<false>(schedule, data, stride, count);
}

}  // namespace velt
