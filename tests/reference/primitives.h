// Routines that only the tests need, made from the library's own pieces: one
// block under a raw key, one whole buffer digested, the stretched key in
// full. The library itself never makes these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cipher/aes.h"
#include "cipher/blowfish.h"
#include "cipher/des.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "reference/aes_table_code.h"
#include "support/wipe.h"
#include "text/block_text.h"
#include "text/hex.h"

namespace velt {

inline void AESEncryptBlock(const std::uint8_t in[16], const std::uint8_t key[16],
                            std::uint8_t out[16]) {
  AESKeySchedule schedule;
  AESExpandKey(key, schedule);
  AESEncryptWithSchedule(schedule, in, out);
}

inline void AESDecryptBlock(const std::uint8_t in[16], const std::uint8_t key[16],
                            std::uint8_t out[16]) {
  AESKeySchedule schedule;
  AESExpandKey(key, schedule);
  AESDecryptWithSchedule(schedule, in, out);
}

// The DES transform on the bit array of one block, as 8 bytes.
inline void DESEncryptBits(const std::uint8_t in[8], const DESKeySchedule& schedule,
                           std::uint8_t out[8]) {
  std::uint8_t block[8];
  std::memcpy(block, in, 8);
  DESEncryptBlocks(schedule, block, 8, 1);
  std::memcpy(out, block, 8);
}

inline void DESDecryptBits(const std::uint8_t in[8], const DESKeySchedule& schedule,
                           std::uint8_t out[8]) {
  std::uint8_t block[8];
  std::memcpy(block, in, 8);
  DESDecryptBlocks(schedule, block, 8, 1);
  std::memcpy(out, block, 8);
}

// 8 bytes into the 16 digits of the DES text (no NUL), and back.
inline void DESEncryptBlock(const std::uint8_t in[8], const DESKeySchedule& schedule,
                            char out[16]) {
  std::uint8_t bits[8];
  DESEncryptBits(in, schedule, bits);
  HexDigits<NibbleOrder::kLowFirst>(bits, 8, out);
}

inline void DESDecryptBlock(const char in[16], const DESKeySchedule& schedule,
                            std::uint8_t out[8]) {
  std::uint8_t bits[8];
  HexBytes<NibbleOrder::kLowFirst>(in, 8, bits);
  DESDecryptBits(bits, schedule, out);
}

inline void BlowFishEncryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                                 std::uint8_t out[8]) {
  std::uint8_t block[8];
  std::memcpy(block, in, 8);
  BlowFishEncryptBlocks(schedule, block, 8, 1);
  std::memcpy(out, block, 8);
}

inline void BlowFishDecryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                                 std::uint8_t out[8]) {
  std::uint8_t block[8];
  std::memcpy(block, in, 8);
  BlowFishDecryptBlocks(schedule, block, 8, 1);
  std::memcpy(out, block, 8);
}

// The stretched key in full, stretched[0 .. W] (W + 1 bytes): the key (K <= W
// bytes), then the run 0xFF, 0xFE, ..., 0x80 restarted every 128 bytes, cut
// at W; byte W is zero.
inline void StretchKey(const std::uint8_t* key, std::size_t key_length, std::uint8_t* stretched,
                       std::size_t working_length) {
  StretchedBytes(key, key_length, 0, working_length, stretched);
  stretched[working_length] = 0;
}

// The SHA-256 digest of a whole buffer.
inline void SHA256Hash(const std::uint8_t* data, std::uint32_t length, std::uint8_t digest[32]) {
  SHA256State state;
  SHA256Init(state);
  SHA256Process(state, data, length);
  SHA256Done(state, digest);
}

// The SHA-512 digest of a whole buffer, every block on `path`.
inline void SHA512Digest(const std::uint8_t* data, std::size_t length,
                         std::uint8_t digest[kSHA512DigestSize],
                         SHA512Path path = SHA512Path::kAuto) {
  SHA512State state;
  SHA512Init(state);
  const std::size_t whole = length / kSHA512BlockSize;
  SHA512Compress(state, data, whole, path);
  SHA512Done(state, data + whole * kSHA512BlockSize, length % kSHA512BlockSize, length, digest);
}

}  // namespace velt
