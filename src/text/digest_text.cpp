/*
 * Binds the shared digest template to MD5 and SHA-512, each call with its own stack record.
 */
#include "text/digest_text.h"

namespace velt {

CryptStatus MD5HexText(const char* text, char* output) noexcept {
  return DigestText<MD5Hash>(text, output);
}

CryptStatus SHA512HexText(const char* text, char* output) noexcept {
  return DigestText<SHA512Hash>(text, output);
}

}  // namespace velt
