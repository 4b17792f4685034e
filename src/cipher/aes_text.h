// AES text interface: every block under its own 16 bytes of the stretched
// key; blocks are not chained.
#pragma once

#include "cipher/aes.h"
#include "velt_crypt.h"

namespace velt {

// `path` picks the block implementation; both give the same texts.
CryptStatus AESEncryptText(const char* plaintext, const char* key, char* output,
                           AESPath path = AESPath::kAuto) noexcept;
CryptStatus AESDecryptText(const char* ciphertext, const char* key, char* output,
                           AESPath path = AESPath::kAuto) noexcept;

}  // namespace velt
