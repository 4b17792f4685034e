/*
 * Sends AES work to the implementation that Resolve picks for the requested path: runs of blocks
 * under one 128-bit key, the blocks of a text under a repeating key, and an AES-256 counter
 * stream. The entry points keep no state between calls. For a text, the instruction paths are
 * driven one key run at a time through TextBlocksByRun, while the bitsliced path receives the
 * whole run description.
 */
#include "cipher/aes.h"

#include "cipher/aes_bitsliced.h"
#include "text/block_text.h"

namespace velt {

namespace {

using BlocksFunction = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                std::uint8_t*, std::size_t, std::size_t) noexcept;

// A text's blocks on a path whose calls take one key: one call per run of
// blocks under one key, with that key made from the key text.
[[maybe_unused]] void TextBlocksByRun(BlocksFunction blocks, std::uint8_t* data,
                                      const KeyRuns& runs, const std::uint8_t* key,
                                      std::size_t key_length) noexcept {
  constexpr std::size_t kBlock = 16;
  // Holds one run's key at a time; each run overwrites it, so a single wipe after the last run is
  // enough.
  std::uint8_t block_key[kBlock];
  ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    StretchedBytes(key, key_length, first * kBlock, kBlock, block_key);
    // With first 1, step 4 and n 3, blocks 1, 5 and 9 start at bytes 16, 80 and 144, and all use
    // stretched key bytes 16 to 31.
    std::uint8_t* at = data + first * kBlock;
    blocks(block_key, at, step * kBlock, at, step * kBlock, n);
  });
  SecureWipe(block_key, sizeof block_key);
}

}  // namespace

// Each call goes to the path's own code; the portable path is the bitsliced
// code, so that no path looks anything up by a key or data byte.

void AESEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNiEncryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8EncryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
    // Also takes any path whose case is not compiled into this build, so the blocks are still
    // processed.
    default:
      AESBitslicedEncryptBlocks(key, in, in_stride, out, out_stride, count);
  }
}

void AESDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNiDecryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8DecryptBlocks(key, in, in_stride, out, out_stride, count);
      return;
#endif
    default:
      AESBitslicedDecryptBlocks(key, in, in_stride, out, out_stride, count);
  }
}

void AESTextBlocks(std::uint8_t* data, const KeyRuns& runs, const std::uint8_t* key,
                   std::size_t key_length, bool encrypt, AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      TextBlocksByRun(encrypt ? AESNiEncryptBlocks : AESNiDecryptBlocks, data, runs, key,
                      key_length);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      TextBlocksByRun(encrypt ? AESArmv8EncryptBlocks : AESArmv8DecryptBlocks, data, runs, key,
                      key_length);
      return;
#endif
    // Splitting by run here would leave lanes empty whenever a run is shorter than a batch; the
    // bitsliced code can key each lane separately.
    default:
      AESBitslicedTextBlocks(data, runs, key, key_length, encrypt);
  }
}

void AES256CounterBlocks(const std::uint8_t key[32], std::size_t n, std::uint8_t* out,
                         AESPath path) noexcept {
  switch (Resolve(path)) {
#if VELT_X86
    case AESPath::kAesNi:
      AESNi256CounterBlocks(key, n, out);
      return;
#endif
#if VELT_ARM64
    case AESPath::kArmv8:
      AESArmv8256CounterBlocks(key, n, out);
      return;
#endif
    default:
      // Here n counts bytes, not blocks: 20 uses counter values 1 and 2 and writes 16 + 4 bytes.
      AESBitslicedCounter256(key, n, out);
  }
}

}  // namespace velt
