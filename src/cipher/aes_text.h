// AES text interface: every block under its own 16 bytes of the stretched
// key; blocks are not chained.
#pragma once

#include "velt_crypt.h"

namespace velt {

CryptStatus AESEncryptText(const char* plaintext, const char* key, char* output) noexcept;
CryptStatus AESDecryptText(const char* ciphertext, const char* key, char* output) noexcept;

}  // namespace velt
