/*
 * Encrypts text to digits and decrypts digits to text with the DES variant, expanding a fresh
 * schedule for each 8-byte block. Both directions settle the sizes, allocate, stretch the key,
 * then walk text, key and digits in step by block index. The block calls handle the digits
 * themselves, so there is no buffer of ciphertext bytes. Output is written last, after the steps
 * that can return an error.
 */
#include "cipher/des_text.h"

#include "cipher/des.h"
#include "interface/block_text.h"
#include "interface/export.h"
#include "interface/text.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {
constexpr std::size_t kBlock = 8;
constexpr std::size_t kBlockDigits = 2 * kBlock;
}  // namespace

CryptStatus DESEncryptText(const char* plaintext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(plaintext);
  const std::size_t key_length = TextLength(key);
  std::size_t padded = 0, key_rounded = 0, hex_size = 0, key_size = 0;
  if (!RoundedLength(length, kBlock, padded) || !RoundedLength(key_length, kBlock, key_rounded)) {
    return STATUS_NO_MEMORY;
  }
  // Holds the whole rounded key, though a block reads only its own 8 bytes: 5 text bytes and a
  // 20-byte key give padded 8 and working 24, and stretched bytes 8 to 23 key nothing.
  const std::size_t working = padded > key_rounded ? padded : key_rounded;
  if (!MulSize(padded, 2, hex_size) || !AddSize(hex_size, 1, hex_size) ||
      !AddSize(working, 1, key_size)) {
    return STATUS_NO_MEMORY;
  }

  WipedBuffer text(padded);
  WipedBuffer stretched(key_size);
  WipedBuffer hex(hex_size);
  if (!text.ok() || !stretched.ok() || !hex.ok()) return STATUS_NO_MEMORY;

  PadPlainText(TextBytes(plaintext), length, text.data(), padded);
  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  DESKeySchedule schedule;
  for (std::size_t i = 0; i < padded / kBlock; ++i) {
    DESExpandKey(stretched.data() + kBlock * i, schedule);
    DESEncryptBlock(text.data() + kBlock * i, schedule, hex.chars() + kBlockDigits * i);
  }
  WipeRecord(schedule);
  hex.chars()[2 * padded] = '\0';
  CopyOut(output, hex.data(), hex_size);
  return STATUS_OK;
}

CryptStatus DESDecryptText(const char* ciphertext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(ciphertext);
  if (length == 0 || length % kBlockDigits != 0) return STATUS_BAD_LENGTH;
  const std::size_t key_length = TextLength(key);
  const std::size_t bytes = length / 2;
  std::size_t key_rounded = 0;
  if (!RoundedLength(key_length, kBlock, key_rounded)) return STATUS_NO_MEMORY;
  const std::size_t working = bytes > key_rounded ? bytes : key_rounded;

  WipedBuffer stretched(working + 1);
  WipedBuffer plain(bytes + 1);
  if (!stretched.ok() || !plain.ok()) return STATUS_NO_MEMORY;

  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  DESKeySchedule schedule;
  for (std::size_t i = 0; i < bytes / kBlock; ++i) {
    DESExpandKey(stretched.data() + kBlock * i, schedule);
    DESDecryptBlock(ciphertext + kBlockDigits * i, schedule, plain.data() + kBlock * i);
  }
  WipeRecord(schedule);
  // Finds the first zero byte: with one at index 5 of 8, visible is 5 and 6 bytes go out, the NUL
  // included. Without one it stops at bytes, the extra last place of plain. A wrong key is not
  // detected here and still ends in STATUS_OK.
  std::size_t visible = 0;
  while (visible < bytes && plain.data()[visible] != 0) ++visible;
  plain.data()[visible] = 0;
  CopyOut(output, plain.data(), visible + 1);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus DESEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::DESEncryptText(plaintext, key, output);
}

VELT_EXPORT CryptStatus DESDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::DESDecryptText(ciphertext, key, output);
}
