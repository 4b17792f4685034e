// The text interfaces of the three block ciphers: the plaintext padded to
// whole blocks, every block enciphered on its own under the key bytes at its
// own position in the stretched key (blocks are not chained), the ciphertext
// written as hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/aes.h"
#include "text/text.h"
#include "velt_crypt.h"

namespace velt {

// 2 * P(L, 16) uppercase digits and a NUL. `path` picks the block code; every
// path gives the same texts.
CryptStatus AESEncryptText(Text plaintext, Text key, char* output,
                           AESPath path = AESPath::kAuto) noexcept;
// The decrypted bytes up to the first zero byte and a NUL; STATUS_BAD_LENGTH
// unless the length is a positive multiple of 32.
CryptStatus AESDecryptText(Text ciphertext, Text key, char* output,
                           AESPath path = AESPath::kAuto) noexcept;

// The digits are those the DES variant forms from its bits, not the usual
// hexadecimal of the ciphertext bytes. Decryption stops at the first zero byte.
CryptStatus DESEncryptText(Text plaintext, Text key, char* output) noexcept;
CryptStatus DESDecryptText(Text ciphertext, Text key, char* output) noexcept;

// Block i is keyed by the whole rest of the stretched key from byte 8i up to
// its closing zero byte, of which Blowfish reads at most the first 72 bytes.
// Decryption writes all decrypted bytes, padding and zero bytes included, then
// a NUL.
CryptStatus BlowFishEncryptText(Text plaintext, Text key, char* output) noexcept;
CryptStatus BlowFishDecryptText(Text ciphertext, Text key, char* output) noexcept;

}  // namespace velt
