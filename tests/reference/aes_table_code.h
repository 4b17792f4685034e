// The table AES (T-tables) that the library ran before its bitsliced code:
// the tests' second reference beside OpenSSL, and the benchmark's baseline.
// Key and data bytes index its tables, so it stays out of the library.
#pragma once

#include <cstdint>

#include "reference/aes_tables.h"
#include "support/endian.h"

namespace velt {

// Round keys of one call. Sized for a 256-bit key (60 words); a 128-bit key
// uses the first 44 words of each set and 10 rounds.
struct AESKeySchedule {
  std::uint32_t encrypt[60];
  // In the order decryption uses them, so both directions walk forward four words a round.
  // AESExpandEncryptKey leaves this set untouched; only AESExpandKey fills it with usable keys.
  std::uint32_t decrypt[60];
  // 10 or 14; the last round key starts at word 4 * rounds, 40 or 56.
  std::int32_t rounds;
};

namespace aes_table_code {

using namespace aes;

// B3 is the most significant byte, which after LoadBE32 is the first byte of the column in memory;
// B0 is the last.
inline constexpr std::uint8_t B3(std::uint32_t w) {
  return static_cast<std::uint8_t>(w >> 24);
}
inline constexpr std::uint8_t B2(std::uint32_t w) {
  return static_cast<std::uint8_t>(w >> 16);
}
inline constexpr std::uint8_t B1(std::uint32_t w) {
  return static_cast<std::uint8_t>(w >> 8);
}
inline constexpr std::uint8_t B0(std::uint32_t w) {
  return static_cast<std::uint8_t>(w);
}

// The transform is linear over XOR, so the column is the XOR of one table word for each of its
// bytes.
inline std::uint32_t InvMixColumn(std::uint32_t w) noexcept {
  return kInvMix0[B3(w)] ^ kInvMix1[B2(w)] ^ kInvMix2[B1(w)] ^ kInvMix3[B0(w)];
}

// The rotation lies in the choice of tables: bytes a b c d come out as S(b) S(c) S(d) S(a). For
// example 0x53000000 gives 0x636363ED, as S(0x53) is 0xED and S(0) is 0x63.
inline std::uint32_t AESSubRotWord(std::uint32_t t) noexcept {
  return kSBoxPos3[B2(t)] ^ kSBoxPos2[B1(t)] ^ kSBoxPos1[B0(t)] ^ kSBoxPos0[B3(t)];
}

inline void AESExpandEncryptKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept {
  std::uint32_t* w = schedule.encrypt;
  for (int i = 0; i < 4; ++i) w[i] = LoadBE32(key + 4 * i);
  for (int i = 4; i < 44; ++i) {
    std::uint32_t t = w[i - 1];
    // Every fourth word takes a round constant: i = 4 uses index 0 and i = 40 uses index 9, the
    // last in the table.
    if (i % 4 == 0) t = AESSubRotWord(t) ^ kRoundConstants[static_cast<unsigned>(i / 4 - 1)];
    w[i] = w[i - 4] ^ t;
  }
  for (int i = 44; i < 60; ++i) w[i] = 0;
  schedule.rounds = 10;
}

// Builds the encryption keys first, then derives the decryption set from them in reverse round
// order.
inline void AESExpandKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept {
  AESExpandEncryptKey(key, schedule);
  const std::uint32_t* w = schedule.encrypt;
  std::uint32_t* d = schedule.decrypt;
  for (int j = 0; j < 4; ++j) d[j] = w[40 + j];
  for (int r = 1; r <= 9; ++r) {
    // The kTd tables already mix the columns before the key is added, so the nine inner keys must
    // be mixed too. Round 1 takes w[36] to w[39], round 9 takes w[4] to w[7]; the first and last
    // keys stay unmixed.
    for (int j = 0; j < 4; ++j) d[4 * r + j] = InvMixColumn(w[40 - 4 * r + j]);
  }
  for (int j = 0; j < 4; ++j) d[40 + j] = w[j];
  for (int i = 44; i < 60; ++i) d[i] = 0;
  schedule.rounds = 10;
}

// Reads the whole input before the first store, so in and out may be the same block. Needs a
// schedule whose encrypt set is filled for its round count.
inline void AESEncryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                                   std::uint8_t out[16]) noexcept {
  const std::uint32_t* w = schedule.encrypt;
  std::uint32_t s0 = LoadBE32(in) ^ w[0];
  std::uint32_t s1 = LoadBE32(in + 4) ^ w[1];
  std::uint32_t s2 = LoadBE32(in + 8) ^ w[2];
  std::uint32_t s3 = LoadBE32(in + 12) ^ w[3];
  const int rounds = schedule.rounds;
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* k = w + 4 * r;
    // Each lookup does SubBytes and MixColumns for one byte; taking the bytes from s0, s1, s2, s3
    // in turn does ShiftRows.
    const std::uint32_t t0 = kTe0[B3(s0)] ^ kTe1[B2(s1)] ^ kTe2[B1(s2)] ^ kTe3[B0(s3)] ^ k[0];
    const std::uint32_t t1 = kTe0[B3(s1)] ^ kTe1[B2(s2)] ^ kTe2[B1(s3)] ^ kTe3[B0(s0)] ^ k[1];
    const std::uint32_t t2 = kTe0[B3(s2)] ^ kTe1[B2(s3)] ^ kTe2[B1(s0)] ^ kTe3[B0(s1)] ^ k[2];
    const std::uint32_t t3 = kTe0[B3(s3)] ^ kTe1[B2(s0)] ^ kTe2[B1(s1)] ^ kTe3[B0(s2)] ^ k[3];
    // The state is replaced only now because each new column needs bytes of all four old ones.
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const std::uint32_t* k = w + 4 * rounds;
  // The last round has no MixColumns, so it uses the plain S-box words.
  StoreBE32(out,
            kSBoxPos3[B3(s0)] ^ kSBoxPos2[B2(s1)] ^ kSBoxPos1[B1(s2)] ^ kSBoxPos0[B0(s3)] ^ k[0]);
  StoreBE32(out + 4,
            kSBoxPos3[B3(s1)] ^ kSBoxPos2[B2(s2)] ^ kSBoxPos1[B1(s3)] ^ kSBoxPos0[B0(s0)] ^ k[1]);
  StoreBE32(out + 8,
            kSBoxPos3[B3(s2)] ^ kSBoxPos2[B2(s3)] ^ kSBoxPos1[B1(s0)] ^ kSBoxPos0[B0(s1)] ^ k[2]);
  StoreBE32(out + 12,
            kSBoxPos3[B3(s3)] ^ kSBoxPos2[B2(s0)] ^ kSBoxPos1[B1(s1)] ^ kSBoxPos0[B0(s2)] ^ k[3]);
}

// Mirrors encryption with the rows shifted the other way, so column 0 draws on s0, s3, s2, s1. The
// schedule must come from AESExpandKey.
inline void AESDecryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                                   std::uint8_t out[16]) noexcept {
  const std::uint32_t* d = schedule.decrypt;
  std::uint32_t s0 = LoadBE32(in) ^ d[0];
  std::uint32_t s1 = LoadBE32(in + 4) ^ d[1];
  std::uint32_t s2 = LoadBE32(in + 8) ^ d[2];
  std::uint32_t s3 = LoadBE32(in + 12) ^ d[3];
  const int rounds = schedule.rounds;
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* k = d + 4 * r;
    const std::uint32_t t0 = kTd0[B3(s0)] ^ kTd1[B2(s3)] ^ kTd2[B1(s2)] ^ kTd3[B0(s1)] ^ k[0];
    const std::uint32_t t1 = kTd0[B3(s1)] ^ kTd1[B2(s0)] ^ kTd2[B1(s3)] ^ kTd3[B0(s2)] ^ k[1];
    const std::uint32_t t2 = kTd0[B3(s2)] ^ kTd1[B2(s1)] ^ kTd2[B1(s0)] ^ kTd3[B0(s3)] ^ k[2];
    const std::uint32_t t3 = kTd0[B3(s3)] ^ kTd1[B2(s2)] ^ kTd2[B1(s1)] ^ kTd3[B0(s0)] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const std::uint32_t* k = d + 4 * rounds;
  // kInvSBoxWide repeats its byte in all four positions, and each mask keeps the one that belongs
  // there.
  auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e) {
    return (kInvSBoxWide[B3(a)] & 0xFF000000u) ^ (kInvSBoxWide[B2(b)] & 0x00FF0000u) ^
           (kInvSBoxWide[B1(c)] & 0x0000FF00u) ^ (kInvSBoxWide[B0(e)] & 0x000000FFu);
  };
  StoreBE32(out, last(s0, s3, s2, s1) ^ k[0]);
  StoreBE32(out + 4, last(s1, s0, s3, s2) ^ k[1]);
  StoreBE32(out + 8, last(s2, s1, s0, s3) ^ k[2]);
  StoreBE32(out + 12, last(s3, s2, s1, s0) ^ k[3]);
}

inline void AESExpandEncryptKey256(const std::uint8_t key[32], AESKeySchedule& schedule) noexcept {
  std::uint32_t* w = schedule.encrypt;
  for (int i = 0; i < 8; ++i) w[i] = LoadBE32(key + 4 * i);
  for (int i = 8; i < 60; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % 8 == 0) {
      // i = 8 uses index 0 and i = 56 index 6, so seven constants are enough.
      t = AESSubRotWord(t) ^ kRoundConstants[static_cast<unsigned>(i / 8 - 1)];
    } else if (i % 8 == 4) {
      // Rotating right by one byte first cancels the rotation inside AESSubRotWord.
      t = AESSubRotWord(RotR32(t, 8));  // SubWord alone
    }
    w[i] = w[i - 8] ^ t;
  }
  // No decryption keys are derived for 256-bit keys; the zeroed set must not be used to decrypt.
  for (std::uint32_t& d : schedule.decrypt) d = 0;
  schedule.rounds = 14;
}

}  // namespace aes_table_code

using aes_table_code::AESDecryptWithSchedule;
using aes_table_code::AESEncryptWithSchedule;
using aes_table_code::AESExpandEncryptKey;
using aes_table_code::AESExpandEncryptKey256;
using aes_table_code::AESExpandKey;
using aes_table_code::AESSubRotWord;

}  // namespace velt
