// The one shape of a block-cipher text operation, for the three block
// ciphers. A cipher supplies its traits:
//
//   kBlock         the block size B
//   kDigitOrder    how its digits stand for its bytes (NibbleOrder)
//   kStopsAtZero   whether decryption ends the text at its first zero byte
//   KeyReach(n)    how many bytes of the stretched key the blocks of n bytes
//                  can read (false on overflow): n for one block key per
//                  block, more for Blowfish's longer key strings
//   Run<Encrypt>(data, bytes, key, key_length, working)
//                  every block of `data` in place under its key, from the
//                  first bytes of the key text (those any block reaches);
//                  `working` is the stretched key's length W
//
// Encryption: measure; pad; copy the reachable key bytes; run the blocks;
// write the digits. Decryption: check the length; read the digits; run the
// blocks; copy out by the cipher's output rule. All of a call's working
// memory is one buffer, on the stack up to kStackBytes, wiped on release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/memory.h"
#include "text/block_text.h"
#include "text/hex.h"
#include "text/text.h"
#include "velt_crypt.h"

namespace velt {

template <typename Cipher>
CryptStatus EncryptBlockText(const Cipher& cipher, Text plaintext, Text key,
                             char* output) noexcept {
  constexpr std::size_t kBlock = Cipher::kBlock;
  const std::size_t length = plaintext.size(), key_length = key.size();
  std::size_t padded = 0, key_rounded = 0, reach = 0, total = 0;
  if (!PaddedLength(length, kBlock, padded) || !PaddedLength(key_length, kBlock, key_rounded) ||
      !Cipher::KeyReach(padded, reach)) {
    return STATUS_NO_MEMORY;
  }
  const std::size_t working = padded > key_rounded ? padded : key_rounded;
  const std::size_t key_used = key_length < reach ? key_length : reach;
  if (!AddSize(padded, key_used, total)) return STATUS_NO_MEMORY;

  ScratchBuffer<kStackBytes> work(total);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* text = work.data();
  std::uint8_t* key_copy = text + padded;
  PadPlainText(plaintext.data(), length, text, padded);
  if (key_used > 0) std::memcpy(key_copy, key.data(), key_used);

  cipher.template Run<true>(text, padded, key_copy, key_length, working);
  // Every input has been read; nothing can fail from here on.
  HexDigits<Cipher::kDigitOrder>(text, padded, output);
  output[2 * padded] = '\0';
  return STATUS_OK;
}

template <typename Cipher>
CryptStatus DecryptBlockText(const Cipher& cipher, Text ciphertext, Text key,
                             char* output) noexcept {
  constexpr std::size_t kBlock = Cipher::kBlock;
  const std::size_t length = ciphertext.size(), key_length = key.size();
  if (length == 0 || length % (2 * kBlock) != 0) return STATUS_BAD_LENGTH;
  const std::size_t bytes = length / 2;
  std::size_t key_rounded = 0, reach = 0, total = 0;
  if (!PaddedLength(key_length, kBlock, key_rounded) || !Cipher::KeyReach(bytes, reach)) {
    return STATUS_NO_MEMORY;
  }
  const std::size_t working = bytes > key_rounded ? bytes : key_rounded;
  const std::size_t key_used = key_length < reach ? key_length : reach;
  if (!AddSize(bytes + 1, key_used, total)) return STATUS_NO_MEMORY;

  ScratchBuffer<kStackBytes> work(total);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* plain = work.data();
  std::uint8_t* key_copy = plain + bytes + 1;
  if (key_used > 0) std::memcpy(key_copy, key.data(), key_used);
  HexBytes<Cipher::kDigitOrder>(reinterpret_cast<const char*>(ciphertext.data()), bytes, plain);

  cipher.template Run<false>(plain, bytes, key_copy, key_length, working);
  if (Cipher::kStopsAtZero) {
    CopyOutVisible(output, plain, bytes);
  } else {
    // Every decrypted byte goes out, the padding included; the caller's NUL
    // scan finds where the text ended.
    plain[bytes] = 0;
    CopyOut(output, plain, bytes + 1);
  }
  return STATUS_OK;
}

}  // namespace velt
