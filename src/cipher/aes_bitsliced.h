// AES without tables: bitsliced, several blocks at once, constant time on
// every CPU. No key or data byte decides a branch or a memory index; the
// S-box is a circuit of XOR, AND and NOT on bit planes.
//
// A batch of blocks is held as eight bit planes (aes_bitsliced_core.h). Builds
// with native 128-bit vectors carry eight blocks a batch, the others four.
// Every lane of a batch may carry a key of its own: the key schedule runs on
// the bit planes too, expanding the keys of a whole batch at once
// (aes_bitsliced_schedule.cpp). The drivers below (aes_bitsliced.cpp) cut
// runs of blocks into batches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

struct KeyRuns;

// Blocks per batch on this build (8 with 128-bit vectors, else 4).
std::size_t AESBitslicedLanes() noexcept;

// AES-128 over `count` blocks of 16 bytes back to back (`in` and `out` may
// be the same area). The keys are those of a text's blocks: block k below
// `own` under the key at keys + 16 k, every later block under the key at
// keys + 16 (own + (k - own) % period), so `keys` holds own + period keys
// (period >= 1). own 0 with period 1 is one key for every block; own 0 with
// period >= count a key per block. Where the period divides the batch (or
// two batches) the repeating keys are expanded once for the whole run.
void AESBitslicedEncrypt128(const std::uint8_t* keys, std::size_t own, std::size_t period,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept;
void AESBitslicedDecrypt128(const std::uint8_t* keys, std::size_t own, std::size_t period,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept;

// The blocks of a text in place, as AESTextBlocks (aes.h) has them: block i
// under the stretched key's bytes 16 i to 16 i + 15, the blocks grouped by
// `runs` (an AES text's runs: the shared keys reach to its last block).
void AESBitslicedTextBlocks(std::uint8_t* data, const KeyRuns& runs, const std::uint8_t* key,
                            std::size_t key_length, bool encrypt) noexcept;

// One 128-bit key, blocks at strides: block k is read at in + k * in_stride
// and written at out + k * out_stride (the shape of the other AES paths).
void AESBitslicedEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                               std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                               std::size_t count) noexcept;
void AESBitslicedDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                               std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                               std::size_t count) noexcept;

// AES-256 under one key: `count` blocks back to back.
void AESBitslicedEncrypt256(const std::uint8_t key[32], const std::uint8_t* in, std::uint8_t* out,
                            std::size_t count) noexcept;
void AESBitslicedDecrypt256(const std::uint8_t key[32], const std::uint8_t* in, std::uint8_t* out,
                            std::size_t count) noexcept;

// The random generator's stream: the first n bytes of AES-256 under `key` in
// counter mode, the 16-byte little-endian counter starting at 1.
void AESBitslicedCounter256(const std::uint8_t key[32], std::size_t n, std::uint8_t* out) noexcept;

}  // namespace velt
