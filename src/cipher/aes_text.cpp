#include "cipher/aes_text.h"

#include <cstring>

#include "interface/block_text.h"
#include "interface/export.h"
#include "interface/hex.h"
#include "interface/text.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::size_t kBlock = 16;
// Working memory of a call up to this size stays on the stack.
constexpr std::size_t kStackBytes = 4096;

// Runs every block of `data` (in place) under its key, one schedule per set
// of blocks that share a key. `key` holds the first bytes of the key text:
// those that any block can reach.
template <bool Encrypt>
void RunBlocks(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key,
               std::size_t key_length, AESPath path) noexcept {
  const std::size_t count = bytes / kBlock;
  const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, count);
  std::uint8_t block_key[kBlock];
  ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    StretchedBytes(key, key_length, first * kBlock, kBlock, block_key);
    std::uint8_t* at = data + first * kBlock;
    if (Encrypt) {
      AESEncryptBlocks(block_key, at, step * kBlock, at, step * kBlock, n, path);
    } else {
      AESDecryptBlocks(block_key, at, step * kBlock, at, step * kBlock, n, path);
    }
  });
  SecureWipe(block_key, sizeof block_key);
}

}  // namespace

CryptStatus AESEncryptText(const char* plaintext, const char* key, char* output,
                           AESPath path) noexcept {
  const std::size_t length = TextLength(plaintext);
  const std::size_t key_length = TextLength(key);
  std::size_t padded = 0, total = 0;
  if (!RoundedLength(length, kBlock, padded)) return STATUS_NO_MEMORY;
  // Only the key bytes below the padded length can key a block.
  const std::size_t key_used = key_length < padded ? key_length : padded;
  if (!AddSize(padded, key_used, total)) return STATUS_NO_MEMORY;

  ScratchBuffer<kStackBytes> work(total);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* text = work.data();
  std::uint8_t* key_copy = text + padded;
  PadPlainText(TextBytes(plaintext), length, text, padded);
  if (key_used > 0) std::memcpy(key_copy, key, key_used);

  RunBlocks<true>(text, padded, key_copy, key_length, path);
  // Every input has been read; nothing can fail from here on.
  HexEncode(text, padded, output);
  return STATUS_OK;
}

CryptStatus AESDecryptText(const char* ciphertext, const char* key, char* output,
                           AESPath path) noexcept {
  const std::size_t length = TextLength(ciphertext);
  if (length == 0 || length % (2 * kBlock) != 0) return STATUS_BAD_LENGTH;
  const std::size_t key_length = TextLength(key);
  const std::size_t bytes = length / 2;
  const std::size_t key_used = key_length < bytes ? key_length : bytes;

  ScratchBuffer<kStackBytes> work(bytes + 1 + key_used);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* plain = work.data();
  std::uint8_t* key_copy = plain + bytes + 1;
  if (key_used > 0) std::memcpy(key_copy, key, key_used);
  HexDecode(ciphertext, bytes, plain);

  RunBlocks<false>(plain, bytes, key_copy, key_length, path);
  CopyOutVisible(output, plain, bytes);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus AESEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::AESEncryptText(plaintext, key, output);
}

VELT_EXPORT CryptStatus AESDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::AESDecryptText(ciphertext, key, output);
}
