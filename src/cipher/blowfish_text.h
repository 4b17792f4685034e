// Blowfish text interface: blocks are not chained; block i is keyed by the
// whole rest of the stretched key from byte 8i up to its closing zero byte,
// of which Blowfish reads at most the first 72 bytes.
#pragma once

#include "velt_crypt.h"

namespace velt {

CryptStatus BlowFishEncryptText(const char* plaintext, const char* key, char* output) noexcept;
// Writes all decrypted bytes, padding and zero bytes included, then a NUL.
CryptStatus BlowFishDecryptText(const char* ciphertext, const char* key, char* output) noexcept;

}  // namespace velt
