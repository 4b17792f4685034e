/*
 * Velt_Crypt output sizes: how many bytes each function writes into its output
 * buffer, computed from the lengths of its inputs (the number of bytes before
 * each NUL), so that a host never has to guess a buffer size.
 *
 * Each function returns the exact number of bytes written on success, the
 * final NUL included, or, where the count depends on the data (the decrypting
 * functions), the most that can be written. It returns 0 when the function
 * refuses inputs of these lengths (it then fails without writing anything) or
 * when the size does not fit in a size_t (no buffer could hold it).
 *
 * These are inline helpers, not exports of the library: they are the same in
 * every host and need no call into it. Included by velt_crypt.h.
 */
#ifndef VELT_CRYPT_SIZE_H
#define VELT_CRYPT_SIZE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VELT_CRYPT_INLINE inline
extern "C++" {
#else
#define VELT_CRYPT_INLINE static inline
#endif

/* P(L, B): B when L < B, L when L is a positive multiple of B, otherwise L
 * rounded up to the next multiple of B. 0 when that does not fit. */
VELT_CRYPT_INLINE size_t VeltCryptPaddedLength(size_t length, size_t block) {
  if (length < block) return block;
  if (length % block == 0) return length;
  if (length > SIZE_MAX - block) return 0;
  return length - length % block + block;
}

/* 2*P(L, B) digits and a NUL, or 0 when that does not fit. */
VELT_CRYPT_INLINE size_t VeltCryptBlockHexSize(size_t length, size_t block) {
  const size_t padded = VeltCryptPaddedLength(length, block);
  if (padded == 0 || padded > (SIZE_MAX - 1) / 2) return 0;
  return 2 * padded + 1;
}

/* L/2 bytes and a NUL when L is a positive multiple of `digits`, else 0. */
VELT_CRYPT_INLINE size_t VeltCryptBlockTextSize(size_t hex_length, size_t digits) {
  if (hex_length == 0 || hex_length % digits != 0) return 0;
  return hex_length / 2 + 1;
}

/* ---- AES-128 ---- */

/* Exactly 2*P(L,16)+1 bytes. */
VELT_CRYPT_INLINE size_t AESEncryptSize(size_t text_length) {
  return VeltCryptBlockHexSize(text_length, 16);
}

/* At most L/2+1 bytes; 0 unless L is a positive multiple of 32. */
VELT_CRYPT_INLINE size_t AESDecryptSize(size_t hex_length) {
  return VeltCryptBlockTextSize(hex_length, 32);
}

/* ---- DES variant ---- */

/* Exactly 2*P(L,8)+1 bytes. */
VELT_CRYPT_INLINE size_t DESEncryptSize(size_t text_length) {
  return VeltCryptBlockHexSize(text_length, 8);
}

/* At most L/2+1 bytes; 0 unless L is a positive multiple of 16. */
VELT_CRYPT_INLINE size_t DESDecryptSize(size_t hex_length) {
  return VeltCryptBlockTextSize(hex_length, 16);
}

/* ---- Blowfish ---- */

/* Exactly 2*P(L,8)+1 bytes. */
VELT_CRYPT_INLINE size_t BlowFishEncryptSize(size_t text_length) {
  return VeltCryptBlockHexSize(text_length, 8);
}

/* Exactly L/2+1 bytes (the padding bytes are written too); 0 unless L is a
 * positive multiple of 16. */
VELT_CRYPT_INLINE size_t BlowFishDecryptSize(size_t hex_length) {
  return VeltCryptBlockTextSize(hex_length, 16);
}

/* ---- Base64 ---- */

/* Exactly 4*ceil(L/3)+1 bytes; 0 for the empty text. */
VELT_CRYPT_INLINE size_t Base64EncodeSize(size_t text_length) {
  size_t groups;
  if (text_length == 0) return 0;
  groups = text_length / 3 + (text_length % 3 != 0 ? 1u : 0u);
  if (groups > (SIZE_MAX - 1) / 4) return 0;
  return 4 * groups + 1;
}

/* At most 3L/4+1 bytes; 0 unless L is at least 4 and a multiple of 4. */
VELT_CRYPT_INLINE size_t Base64DecodeSize(size_t b64_length) {
  if (b64_length < 4 || b64_length % 4 != 0) return 0;
  return b64_length / 4 * 3 + 1;
}

/* The number of bytes that a successful Base64Decode of `b64` gives, before
 * its NUL: 3L/4 less the number of '=' at the end. The bytes may include
 * zeros, so a host that needs their count takes it from here. 0 when the
 * length is refused. Reads the text's last two characters only. */
VELT_CRYPT_INLINE size_t Base64DecodedLength(const char* b64, size_t b64_length) {
  size_t n;
  if (b64_length < 4 || b64_length % 4 != 0) return 0;
  n = b64_length / 4 * 3;
  if (b64[b64_length - 1] == '=') --n;
  if (b64[b64_length - 2] == '=') --n;
  return n;
}

/* ---- Digests ---- */

/* Exactly 33 bytes: 32 digits and a NUL. */
VELT_CRYPT_INLINE size_t MD5EncryptSize(void) {
  return 33;
}

/* Exactly 129 bytes: 128 digits and a NUL. */
VELT_CRYPT_INLINE size_t SHAEncryptSize(void) {
  return 129;
}

/* ---- RSA ---- */

/* Modulus buffer of RSAMakeKey: exactly 32*2^i+1 bytes; 0 unless 0 <= i <= 5. */
VELT_CRYPT_INLINE size_t RSAMakeKeyModulusSize(int32_t size_index) {
  if (size_index < 0 || size_index > 5) return 0;
  return ((size_t)32 << size_index) + 1;
}

/* Private-exponent buffer of RSAMakeKey: at most 32*2^i+1 bytes. */
VELT_CRYPT_INLINE size_t RSAMakeKeyExponentSize(int32_t size_index) {
  return RSAMakeKeyModulusSize(size_index);
}

/* 1 when a modulus text of M digits is accepted: 32 <= M <= 1024, M a
 * multiple of 32. */
VELT_CRYPT_INLINE int RSAModulusLengthOk(size_t modulus_length) {
  return modulus_length >= 32 && modulus_length <= 1024 && modulus_length % 32 == 0;
}

/* Exactly n*M+1 bytes, n = ceil(L/(M/4-2)) blocks (0 for the empty text); 0
 * when the modulus length is refused or the size does not fit. */
VELT_CRYPT_INLINE size_t RSAEncryptSize(size_t text_length, size_t modulus_length) {
  size_t block, blocks;
  if (!RSAModulusLengthOk(modulus_length)) return 0;
  block = modulus_length / 4 - 2;
  blocks = text_length / block + (text_length % block != 0 ? 1u : 0u);
  if (blocks > (SIZE_MAX - 1) / modulus_length) return 0;
  return blocks * modulus_length + 1;
}

/* At most T/4+1 bytes (1 for the empty ciphertext); 0 unless T is a multiple
 * of M (0 included), M accepted, and the exponent text D even and at least 2
 * digits. */
VELT_CRYPT_INLINE size_t RSADecryptSize(size_t hex_length, size_t modulus_length,
                                        size_t exponent_length) {
  if (!RSAModulusLengthOk(modulus_length) || hex_length % modulus_length != 0 ||
      exponent_length < 2 || exponent_length % 2 != 0) {
    return 0;
  }
  return hex_length / 4 + 1;
}

#ifdef __cplusplus
}
#endif
#undef VELT_CRYPT_INLINE

#endif /* VELT_CRYPT_SIZE_H */
