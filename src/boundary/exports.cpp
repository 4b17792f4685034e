// The library's C boundary: the thirteen exported functions, each a thin
// extern "C" wrapper that measures its text arguments and calls the internal
// function behind it (the digests measure their text as they digest it).
// Every other symbol of the library has hidden visibility; this file alone
// marks exports.
#include "encoding/base64.h"
#include "rsa/rsa_key.h"
#include "rsa/rsa_text.h"
#include "support/system_random.h"
#include "text/cipher_text.h"
#include "text/digest_text.h"
#include "text/text.h"

#ifndef VELT_CRYPT_BUILDING
#define VELT_CRYPT_BUILDING 1
#endif
#include "velt_crypt.h"

#define VELT_EXPORT extern "C" VELT_CRYPT_API

using velt::TextOf;

VELT_EXPORT CryptStatus AESEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::AESEncryptText(TextOf(plaintext), TextOf(key), output);
}

VELT_EXPORT CryptStatus AESDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::AESDecryptText(TextOf(ciphertext), TextOf(key), output);
}

VELT_EXPORT CryptStatus DESEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::DESEncryptText(TextOf(plaintext), TextOf(key), output);
}

VELT_EXPORT CryptStatus DESDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::DESDecryptText(TextOf(ciphertext), TextOf(key), output);
}

VELT_EXPORT CryptStatus BlowFishEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::BlowFishEncryptText(TextOf(plaintext), TextOf(key), output);
}

VELT_EXPORT CryptStatus BlowFishDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::BlowFishDecryptText(TextOf(ciphertext), TextOf(key), output);
}

VELT_EXPORT CryptStatus Base64Encode(const char* text, char* output) {
  return velt::Base64EncodeText(TextOf(text), output);
}

VELT_EXPORT CryptStatus Base64Decode(const char* text, char* output) {
  return velt::Base64DecodeText(TextOf(text), output);
}

VELT_EXPORT CryptStatus MD5Encrypt(const char* text, char* output) {
  return velt::MD5HexText(text, output);
}

VELT_EXPORT CryptStatus SHAEncrypt(const char* text, char* output) {
  return velt::SHA512HexText(text, output);
}

VELT_EXPORT CryptStatus RSAMakeKey(std::int32_t index, char* modulus, char* private_exponent) {
  return velt::RSAMakeKey(index, velt::SystemRandom, modulus, private_exponent);
}

VELT_EXPORT CryptStatus RSAEncrypt(const char* plaintext, const char* modulus, char* output) {
  return velt::RSAEncryptText(plaintext, modulus, velt::SystemRandom, output);
}

VELT_EXPORT CryptStatus RSADecrypt(const char* ciphertext, const char* modulus,
                                   const char* private_exponent, char* output) {
  return velt::RSADecryptText(ciphertext, modulus, private_exponent, output);
}
