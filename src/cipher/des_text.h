// DES-variant text interface: every 8-byte block under its own 8 bytes of the
// stretched key; blocks are not chained. The ciphertext digits are those the
// block transform writes, not the usual hexadecimal of ciphertext bytes.
#pragma once

#include "velt_crypt.h"

namespace velt {

CryptStatus DESEncryptText(const char* plaintext, const char* key, char* output) noexcept;
CryptStatus DESDecryptText(const char* ciphertext, const char* key, char* output) noexcept;

}  // namespace velt
