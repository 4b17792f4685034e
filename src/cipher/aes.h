// AES: the key expansions of 128- and 256-bit keys, the block transform, and
// runs of blocks under one key (the text interface's blocks, the random
// generator's counter blocks), each on two paths that give the same bytes:
// the table code (portable) and the processor's AES instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/cpu.h"

namespace velt {

// Round keys of one call. Sized for a 256-bit key (60 words); a 128-bit key
// uses the first 44 words of each set and 10 rounds.
struct AESKeySchedule {
  std::uint32_t encrypt[60];
  std::uint32_t decrypt[60];
  std::int32_t rounds;
};

// ---- the table code -----------------------------------------------------------

// SubWord(RotWord(t)) in one step from the byte-position S-box tables.
std::uint32_t AESSubRotWord(std::uint32_t t) noexcept;

// Fills both sets of round keys of a 128-bit key and sets 10 rounds.
void AESExpandKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept;
// The encryption words alone, for a schedule that only encrypts.
void AESExpandEncryptKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept;
// The encryption words of a 256-bit key (FIPS 197, Nk = 8) and 14 rounds; the
// decryption words are left zero.
void AESExpandEncryptKey256(const std::uint8_t key[32], AESKeySchedule& schedule) noexcept;

// Encrypts one block with the encryption words and round count of `schedule`
// (10 rounds for a 128-bit key, 14 for a 256-bit one).
void AESEncryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                            std::uint8_t out[16]) noexcept;
// Decrypts one block with the decryption words of a 128-bit schedule.
void AESDecryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                            std::uint8_t out[16]) noexcept;

// ---- paths --------------------------------------------------------------------

enum class AESPath : std::uint8_t { kAuto, kPortable, kAesNi };

inline constexpr PathNeeds<AESPath> kAESPaths[] = {
    {AESPath::kAesNi, cpu::kAesNi | cpu::kSse2, "aes-ni"},
    {AESPath::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<AESPath>> PathTable(AESPath) noexcept {
  return kAESPaths;
}

// Encrypts (or decrypts) `count` blocks under one 128-bit key: block k is read
// at in + k * in_stride and written at out + k * out_stride. `in` and `out`
// may be the same area with the same stride. The schedule is wiped inside.
void AESEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path = AESPath::kAuto) noexcept;
void AESDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path = AESPath::kAuto) noexcept;

// The random generator's stream: AES-256 under `key` of the 16-byte
// little-endian counter from 1 on, one block per counter value; exactly `n`
// bytes are written (the last block cut short). Round keys and blocks are
// wiped inside.
void AES256CounterBlocks(const std::uint8_t key[32], std::size_t n, std::uint8_t* out,
                         AESPath path = AESPath::kAuto) noexcept;

// ---- the AES-instruction path (aes_ni.cpp) --------------------------------------
// Call only where Available(AESPath::kAesNi); defined on x86 builds only.
void AESNiEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                        std::uint8_t* out, std::size_t out_stride, std::size_t count) noexcept;
void AESNiDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                        std::uint8_t* out, std::size_t out_stride, std::size_t count) noexcept;
void AESNi256CounterBlocks(const std::uint8_t key[32], std::size_t n, std::uint8_t* out) noexcept;

// Adds one to a 16-byte little-endian counter (shared by both paths).
inline void AESIncrementCounter(std::uint8_t counter[16]) noexcept {
  for (int i = 0; i < 16; ++i) {
    if (++counter[i] != 0) break;
  }
}

}  // namespace velt
