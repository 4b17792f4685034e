#include "cipher/aes_text.h"

#include "cipher/aes.h"
#include "interface/block_text.h"
#include "interface/export.h"
#include "interface/hex.h"
#include "interface/text.h"
#include "support/memory.h"

namespace velt {

namespace {
constexpr std::size_t kBlock = 16;
}  // namespace

CryptStatus AESEncryptText(const char* plaintext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(plaintext);
  const std::size_t key_length = TextLength(key);
  std::size_t padded = 0, key_rounded = 0, hex_size = 0, key_size = 0;
  if (!RoundedLength(length, kBlock, padded) || !RoundedLength(key_length, kBlock, key_rounded)) {
    return STATUS_NO_MEMORY;
  }
  const std::size_t working = padded > key_rounded ? padded : key_rounded;
  if (!MulSize(padded, 2, hex_size) || !AddSize(hex_size, 1, hex_size) ||
      !AddSize(working, 1, key_size)) {
    return STATUS_NO_MEMORY;
  }

  WipedBuffer text(padded + 1);
  WipedBuffer stretched(key_size);
  WipedBuffer cipher(padded + 1);
  WipedBuffer hex(hex_size);
  if (!text.ok() || !stretched.ok() || !cipher.ok() || !hex.ok()) return STATUS_NO_MEMORY;

  PadPlainText(TextBytes(plaintext), length, text.data(), padded);
  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  for (std::size_t i = 0; i < padded; i += kBlock) {
    AESEncryptBlock(text.data() + i, stretched.data() + i, cipher.data() + i);
  }
  HexEncode(cipher.data(), padded, hex.chars());
  CopyOut(output, hex.data(), hex_size);
  return STATUS_OK;
}

CryptStatus AESDecryptText(const char* ciphertext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(ciphertext);
  if (length == 0 || length % (2 * kBlock) != 0) return STATUS_BAD_LENGTH;
  const std::size_t key_length = TextLength(key);
  const std::size_t bytes = length / 2;
  std::size_t key_rounded = 0;
  if (!RoundedLength(key_length, kBlock, key_rounded)) return STATUS_NO_MEMORY;
  const std::size_t working = bytes > key_rounded ? bytes : key_rounded;

  WipedBuffer stretched(working + 1);
  WipedBuffer cipher(bytes + 1);
  WipedBuffer plain(bytes + 1);
  if (!stretched.ok() || !cipher.ok() || !plain.ok()) return STATUS_NO_MEMORY;

  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  HexDecode(ciphertext, bytes, cipher.data());
  for (std::size_t i = 0; i < bytes; i += kBlock) {
    AESDecryptBlock(cipher.data() + i, stretched.data() + i, plain.data() + i);
  }
  std::size_t visible = 0;
  while (visible < bytes && plain.data()[visible] != 0) ++visible;
  plain.data()[visible] = 0;
  CopyOut(output, plain.data(), visible + 1);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus AESEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::AESEncryptText(plaintext, key, output);
}

VELT_EXPORT CryptStatus AESDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::AESDecryptText(ciphertext, key, output);
}
