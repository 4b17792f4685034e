// AES: runs of blocks under one key (the text interface's blocks, the random
// generator's counter blocks), each on three paths that give the same bytes:
// the bitsliced code (portable, no table lookups, constant time on every CPU),
// the x86 AES instructions and the ARMv8 Cryptography Extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "support/cpu.h"
#include "support/wipe.h"

namespace velt {

struct KeyRuns;

// ---- paths --------------------------------------------------------------------

enum class AESPath : std::uint8_t { kAuto, kPortable, kAesNi, kArmv8 };

inline constexpr PathNeeds<AESPath> kAESPaths[] = {
    {AESPath::kAesNi, cpu::kAesNi | cpu::kSse2, "aes-ni"},
    {AESPath::kArmv8, cpu::kArmAes, "armv8"},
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

// The blocks of a text, in place, on any path: `runs.count` blocks back to
// back, block i under the stretched key's bytes 16 i to 16 i + 15 (from a key
// text of `key_length` bytes, of which the first min(key_length, 16 count)
// are read), the blocks grouped into runs under one key by `runs`
// (BlockKeyRuns with the shared keys reaching to the last block). Every path
// takes the same runs; the bitsliced one puts blocks of different keys into
// one batch. Key bytes made on the way are wiped inside.
void AESTextBlocks(std::uint8_t* data, const KeyRuns& runs, const std::uint8_t* key,
                   std::size_t key_length, bool encrypt, AESPath path = AESPath::kAuto) noexcept;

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

// ---- the ARMv8 path (aes_armv8.cpp) ---------------------------------------------
// Call only where Available(AESPath::kArmv8); defined on aarch64 builds only.
void AESArmv8EncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                           std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                           std::size_t count) noexcept;
void AESArmv8DecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                           std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                           std::size_t count) noexcept;
void AESArmv8256CounterBlocks(const std::uint8_t key[32], std::size_t n,
                              std::uint8_t* out) noexcept;

// The portable path is the bitsliced code of aes_bitsliced.h.

// Adds one to a 16-byte little-endian counter (shared by every path; the
// counter is public: it counts blocks).
inline void AESIncrementCounter(std::uint8_t counter[16]) noexcept {
  for (int i = 0; i < 16; ++i) {
    if (++counter[i] != 0) break;
  }
}

// The counter stream of a path that enciphers `Lanes` blocks at a time: the
// counter blocks from 1 staged `Lanes` at a time, encipher(staged, batch)
// turning them into the stream in place, exactly `n` bytes written. The
// staged blocks and the counter are wiped.
template <std::size_t Lanes, typename Encipher>
void AESCounterStream(std::size_t n, std::uint8_t* out, Encipher&& encipher) noexcept {
  std::uint8_t counter[16] = {};
  AESIncrementCounter(counter);
  std::uint8_t staged[16 * Lanes];
  for (std::size_t done = 0; done < n;) {
    const std::size_t left = n - done;
    const std::size_t blocks = left / 16 + (left % 16 != 0 ? 1 : 0);
    const std::size_t batch = blocks < Lanes ? blocks : Lanes;
    for (std::size_t j = 0; j < batch; ++j) {
      std::memcpy(staged + 16 * j, counter, 16);
      AESIncrementCounter(counter);
    }
    encipher(staged, batch);
    const std::size_t take = left < 16 * batch ? left : 16 * batch;
    std::memcpy(out + done, staged, take);
    done += take;
  }
  SecureWipe(staged, sizeof staged);
  SecureWipe(counter, sizeof counter);
}

}  // namespace velt
