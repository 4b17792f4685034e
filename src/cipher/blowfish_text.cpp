/*
 * Turns text into hexadecimal Blowfish ciphertext and back through working buffers of the call's
 * own. Both directions settle the sizes, allocate, prepare the text and the stretched key, then
 * run a loop that expands a schedule and transforms one block at a time. Output is written by one
 * copy at the very end, so a call that returns an error leaves it untouched.
 */
#include "cipher/blowfish_text.h"

#include "cipher/blowfish.h"
#include "interface/block_text.h"
#include "interface/export.h"
#include "interface/hex.h"
#include "interface/text.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::size_t kBlock = 8;

// Block i's key string runs from stretched byte 8i to the zero byte at
// position `working`; a fresh schedule is made for every block.
void ExpandBlockKey(const std::uint8_t* stretched, std::size_t working, std::size_t offset,
                    BlowFishKeySchedule& schedule) noexcept {
  // The key length shrinks by 8 with each block: with working 24, the blocks at offsets 0, 8 and
  // 16 get 24, 16 and 8 key bytes. Both callers keep offset below working, so it never reaches 0.
  BlowFishExpandKey(stretched + offset, working - offset, schedule);
}

}  // namespace

CryptStatus BlowFishEncryptText(const char* plaintext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(plaintext);
  const std::size_t key_length = TextLength(key);
  std::size_t padded = 0, key_rounded = 0, hex_size = 0, key_size = 0;
  if (!RoundedLength(length, kBlock, padded) || !RoundedLength(key_length, kBlock, key_rounded)) {
    return STATUS_NO_MEMORY;
  }
  // The larger size wins, so each block finds key bytes at its own offset and a long key is not
  // cut to the text's size: 20 text bytes and a 30-byte key give padded 24, key_rounded 32 and
  // working 32.
  const std::size_t working = padded > key_rounded ? padded : key_rounded;
  if (!MulSize(padded, 2, hex_size) || !AddSize(hex_size, 1, hex_size) ||
      !AddSize(working, 1, key_size)) {
    return STATUS_NO_MEMORY;
  }

  WipedBuffer text(padded);
  WipedBuffer stretched(key_size);
  WipedBuffer cipher(padded);
  WipedBuffer hex(hex_size);
  if (!text.ok() || !stretched.ok() || !cipher.ok() || !hex.ok()) return STATUS_NO_MEMORY;

  PadPlainText(TextBytes(plaintext), length, text.data(), padded);
  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  BlowFishKeySchedule schedule;
  for (std::size_t i = 0; i < padded; i += kBlock) {
    ExpandBlockKey(stretched.data(), working, i, schedule);
    BlowFishEncryptBlock(text.data() + i, schedule, cipher.data() + i);
  }
  WipeRecord(schedule);
  HexEncode(cipher.data(), padded, hex.chars());
  CopyOut(output, hex.data(), hex_size);
  return STATUS_OK;
}

CryptStatus BlowFishDecryptText(const char* ciphertext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(ciphertext);
  if (length == 0 || length % (2 * kBlock) != 0) return STATUS_BAD_LENGTH;
  const std::size_t key_length = TextLength(key);
  const std::size_t bytes = length / 2;
  std::size_t key_rounded = 0;
  if (!RoundedLength(key_length, kBlock, key_rounded)) return STATUS_NO_MEMORY;
  // For ciphertext made by BlowFishEncryptText, bytes equals the padded length used there, so
  // working and each block's key length come out the same; another size could change the
  // schedules.
  const std::size_t working = bytes > key_rounded ? bytes : key_rounded;

  WipedBuffer stretched(working + 1);
  WipedBuffer cipher(bytes);
  WipedBuffer plain(bytes + 1);
  if (!stretched.ok() || !cipher.ok() || !plain.ok()) return STATUS_NO_MEMORY;

  StretchKey(TextBytes(key), key_length, stretched.data(), working);
  HexDecode(ciphertext, bytes, cipher.data());
  BlowFishKeySchedule schedule;
  for (std::size_t i = 0; i < bytes; i += kBlock) {
    ExpandBlockKey(stretched.data(), working, i, schedule);
    BlowFishDecryptBlock(cipher.data() + i, schedule, plain.data() + i);
  }
  WipeRecord(schedule);
  // Every decrypted byte goes out, the padding included; the caller's NUL
  // scan finds where the text ended.
  plain.data()[bytes] = 0;
  // The caller's buffer needs room for length / 2 + 1 bytes, however short the text is.
  CopyOut(output, plain.data(), bytes + 1);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus BlowFishEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::BlowFishEncryptText(plaintext, key, output);
}

VELT_EXPORT CryptStatus BlowFishDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::BlowFishDecryptText(ciphertext, key, output);
}
