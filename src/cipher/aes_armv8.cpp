// AES through the ARMv8 Cryptography Extensions (AESE, AESD, AESMC, AESIMC):
// 128-bit keys for the text interface, the 256-bit counter blocks of the
// random generator. Only the functions of this file are compiled for them
// (VELT_TARGET), and they run only where Available(AESPath::kArmv8). Results
// are those of the bitsliced code.
#include "cipher/aes.h"

#if VELT_ARM64

#include <arm_neon.h>

#include "support/endian.h"
#include "support/wipe.h"

#define VELT_ARMV8_AES VELT_TARGET("+crypto")

namespace velt {

namespace {

constexpr std::uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                              0x20, 0x40, 0x80, 0x1B, 0x36};
constexpr std::size_t kLanes = 4;  // blocks in flight at once

// SubWord of a word whose first byte is its least significant: AESE with a
// zero round key is SubBytes after ShiftRows, and ShiftRows leaves a state
// of four equal columns as it is.
VELT_ARMV8_AES inline std::uint32_t SubWord(std::uint32_t w) noexcept {
  const uint8x16_t x = vreinterpretq_u8_u32(vdupq_n_u32(w));
  return vgetq_lane_u32(vreinterpretq_u32_u8(vaeseq_u8(x, vdupq_n_u8(0))), 0);
}

// FIPS 197 key expansion for Nk = 4 or 8 key words into `rounds` + 1 round
// keys, on words whose first byte is the least significant (so RotWord is a
// turn right by 8 bits and the round constant sits in the low byte).
VELT_ARMV8_AES void Expand(const std::uint8_t* key, std::size_t nk, std::size_t rounds,
                           uint8x16_t rk[15]) noexcept {
  std::uint32_t w[60];
  const std::size_t total = 4 * (rounds + 1);
  for (std::size_t i = 0; i < nk; ++i) w[i] = LoadLE32(key + 4 * i);
  for (std::size_t i = nk; i < total; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = RotR32(SubWord(t), 8) ^ kRoundConstants[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  for (std::size_t r = 0; r <= rounds; ++r) rk[r] = vreinterpretq_u8_u32(vld1q_u32(w + 4 * r));
  SecureWipe(w, sizeof w);
}

// The equivalent inverse cipher's round keys: the encryption keys in reverse
// order, InvMixColumns applied to all but the first and the last.
VELT_ARMV8_AES void InvertKeys(const uint8x16_t rk[15], std::size_t rounds,
                               uint8x16_t dk[15]) noexcept {
  dk[0] = rk[rounds];
  for (std::size_t r = 1; r < rounds; ++r) dk[r] = vaesimcq_u8(rk[rounds - r]);
  dk[rounds] = rk[0];
}

// AESE is AddRoundKey, ShiftRows, SubBytes; AESD the inverses; the last
// round key is added by a plain XOR.
template <bool Encrypt>
VELT_ARMV8_AES inline uint8x16_t Round(uint8x16_t x, uint8x16_t k) noexcept {
  return Encrypt ? vaesmcq_u8(vaeseq_u8(x, k)) : vaesimcq_u8(vaesdq_u8(x, k));
}

template <bool Encrypt>
VELT_ARMV8_AES inline uint8x16_t LastRounds(uint8x16_t x, uint8x16_t k, uint8x16_t last) noexcept {
  return veorq_u8(Encrypt ? vaeseq_u8(x, k) : vaesdq_u8(x, k), last);
}

template <bool Encrypt>
VELT_ARMV8_AES void RunBlocks(const uint8x16_t k[15], std::size_t rounds, const std::uint8_t* in,
                              std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                              std::size_t count) noexcept {
  std::size_t b = 0;
  for (; b + kLanes <= count; b += kLanes) {
    uint8x16_t x[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) x[j] = vld1q_u8(in + (b + j) * in_stride);
    for (std::size_t r = 0; r + 1 < rounds; ++r) {
      for (std::size_t j = 0; j < kLanes; ++j) x[j] = Round<Encrypt>(x[j], k[r]);
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
      vst1q_u8(out + (b + j) * out_stride, LastRounds<Encrypt>(x[j], k[rounds - 1], k[rounds]));
    }
  }
  for (; b < count; ++b) {
    uint8x16_t x = vld1q_u8(in + b * in_stride);
    for (std::size_t r = 0; r + 1 < rounds; ++r) x = Round<Encrypt>(x, k[r]);
    vst1q_u8(out + b * out_stride, LastRounds<Encrypt>(x, k[rounds - 1], k[rounds]));
  }
}

}  // namespace

VELT_ARMV8_AES void AESArmv8EncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                                          std::size_t in_stride, std::uint8_t* out,
                                          std::size_t out_stride, std::size_t count) noexcept {
  uint8x16_t rk[15];
  Expand(key, 4, 10, rk);
  RunBlocks<true>(rk, 10, in, in_stride, out, out_stride, count);
  SecureWipe(rk, sizeof rk);
}

VELT_ARMV8_AES void AESArmv8DecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                                          std::size_t in_stride, std::uint8_t* out,
                                          std::size_t out_stride, std::size_t count) noexcept {
  uint8x16_t rk[15], dk[15];
  Expand(key, 4, 10, rk);
  InvertKeys(rk, 10, dk);
  RunBlocks<false>(dk, 10, in, in_stride, out, out_stride, count);
  SecureWipe(rk, sizeof rk);
  SecureWipe(dk, sizeof dk);
}

VELT_ARMV8_AES void AESArmv8256CounterBlocks(const std::uint8_t key[32], std::size_t n,
                                             std::uint8_t* out) noexcept {
  uint8x16_t rk[15];
  Expand(key, 8, 14, rk);
  AESCounterStream<kLanes>(n, out, [&](std::uint8_t* staged, std::size_t batch) {
    RunBlocks<true>(rk, 14, staged, 16, staged, 16, batch);
  });
  SecureWipe(rk, sizeof rk);
}

}  // namespace velt

#endif
