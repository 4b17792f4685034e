/*
 * Compresses whole 128-byte blocks and closes a message. The state holds only chaining words, so
 * the caller keeps the partial block and the total length and passes both to SHA512Done once all
 * earlier blocks are compressed. SHA512Done builds the padded end in a local buffer and sends it
 * through SHA512Compress, which hands it to the routine for the resolved path.
 */
#include "digest/sha512.h"

#include <cstring>

#include "digest/sha512_rounds.h"
#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

void SHA512Init(SHA512State& state) noexcept {
  for (int i = 0; i < 8; ++i) state.words[i] = sha512::kInitial[i];
}

void SHA512Compress(SHA512State& state, const std::uint8_t* data, std::size_t blocks,
                    SHA512Path path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case SHA512Path::kAvx512:
      SHA512CompressAvx512(state, data, blocks);
      return;
    case SHA512Path::kAvx2:
      SHA512CompressAvx2(state, data, blocks);
      return;
    case SHA512Path::kAvx:
      SHA512CompressAvx(state, data, blocks);
      return;
    case SHA512Path::kBmi2:
      SHA512CompressBmi2(state, data, blocks);
      return;
#endif
#if VELT_ARM64
    case SHA512Path::kArmv8:
      SHA512CompressArmv8(state, data, blocks);
      return;
#endif
    default:
      sha512::CompressBlocks(state.words, data, blocks);
      return;
  }
}

void SHA512Done(SHA512State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
                std::uint8_t digest[kSHA512DigestSize]) noexcept {
  // The tail, the 0x80 byte, zeros and the 128-bit big-endian bit count: one
  // block when the tail is 111 bytes or fewer, else two.
  std::uint8_t last[2 * kSHA512BlockSize];
  // The marker and the 16-byte count need 17 bytes, and 111 + 17 = 128 just fills one block.
  const std::size_t blocks = rest < 112 ? 1 : 2;
  std::memcpy(last, tail, rest);
  last[rest] = 0x80;
  std::memset(last + rest + 1, 0, blocks * kSHA512BlockSize - rest - 1);
  std::uint8_t* count = last + blocks * kSHA512BlockSize - 16;
  const auto bytes = static_cast<std::uint64_t>(length);
  // The two words together hold bytes * 8: the left shift below drops the top three bits, and this
  // one keeps them in the high word.
  StoreBE64(count, bytes >> 61);
  StoreBE64(count + 8, bytes << 3);
  SHA512Compress(state, last, blocks);
  for (int i = 0; i < 8; ++i) StoreBE64(digest + 8 * i, state.words[i]);
  SecureWipe(last, blocks * kSHA512BlockSize);
}

}  // namespace velt
