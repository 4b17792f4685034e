/*
 * Velt_Crypt: classic cryptography over NUL-terminated texts.
 *
 * Every function takes NUL-terminated byte strings (no character set is
 * assumed; bytes 0x01-0xFF are ordinary bytes) and a caller-owned output
 * buffer, and returns a CryptStatus. No function takes the size of its output
 * buffer: each comment below states exactly how many bytes are written on
 * success, the last of which is a NUL, and the caller sizes the buffer by that
 * rule. On any status other than STATUS_OK the output buffer is left
 * untouched. Inputs are read in full before the output is written, so the
 * output buffer may be the same memory as an input.
 *
 * In the comments, L is the length of the first text argument and P(L, B) is
 * the padded length for block size B: B when L < B (L = 0 included), L when L
 * is a positive multiple of B, otherwise L rounded up to the next multiple of
 * B. Every hexadecimal text written is uppercase; every one read may use
 * either case.
 *
 * The library keeps no state: any function may be called at any time, in any
 * order, from any number of threads at once.
 */
#ifndef VELT_CRYPT_H
#define VELT_CRYPT_H

#include <stdint.h>

/* The version of this header and of the library it comes with. The major
 * number is the library's SONAME (libVelt_Crypt.so.1): it changes only when
 * an existing call or an output format changes. */
#define VELT_CRYPT_VERSION_MAJOR 1
#define VELT_CRYPT_VERSION_MINOR 1
#define VELT_CRYPT_VERSION_PATCH 0
#define VELT_CRYPT_VERSION_STRING "1.1.0"

#if defined(_WIN32)
#if defined(VELT_CRYPT_BUILDING)
#define VELT_CRYPT_API __declspec(dllexport)
#elif defined(VELT_CRYPT_STATIC)
#define VELT_CRYPT_API
#else
#define VELT_CRYPT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VELT_CRYPT_API __attribute__((visibility("default")))
#else
#define VELT_CRYPT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The status every function returns: zero for success, a negative value from
 * the list below for failure. -1 is not a status of this library. */
typedef int32_t CryptStatus;

#define STATUS_OK 0               /* success; the output buffer holds the result */
#define STATUS_BAD_LENGTH (-2)    /* an input text is empty or of a length the operation refuses */
#define STATUS_BAD_CHARACTER (-3) /* a character outside the alphabet, or a misplaced '=' */
#define STATUS_BAD_SIZE (-4)      /* a size parameter is out of range */
#define STATUS_NO_MEMORY (-5)     /* working memory could not be obtained */
#define STATUS_INVALID_VALUE (-6) /* a value fails a consistency check */
#define STATUS_OUT_OF_RANGE (-7)  /* an RSA block, read as a number, exceeds the modulus */

/* ---- AES-128 ---------------------------------------------------------- */

/* Encrypts `plaintext` under `key` (any length, the empty text included).
 * Writes 2*P(L,16) uppercase hexadecimal digits and a NUL: 2*P(L,16)+1 bytes.
 * Returns STATUS_OK, or STATUS_NO_MEMORY. */
VELT_CRYPT_API CryptStatus AESEncrypt(const char* plaintext, const char* key, char* output);

/* Decrypts a hexadecimal `ciphertext` whose length L is a positive multiple of
 * 32. Writes the decrypted bytes up to the first zero byte among them, then a
 * NUL: at most L/2+1 bytes. Returns STATUS_OK, STATUS_BAD_LENGTH or
 * STATUS_NO_MEMORY. A wrong key is not detected. */
VELT_CRYPT_API CryptStatus AESDecrypt(const char* ciphertext, const char* key, char* output);

/* ---- DES variant -------------------------------------------------- */

/* Encrypts `plaintext` under `key` (any length, the empty text included) with
 * the library's own DES variant; every 8-byte block is keyed by its position.
 * Writes 2*P(L,8) uppercase hexadecimal digits and a NUL: 2*P(L,8)+1 bytes.
 * The digits are formed from the cipher's bits and are only meant for
 * DESDecrypt. Returns STATUS_OK, or STATUS_NO_MEMORY. */
VELT_CRYPT_API CryptStatus DESEncrypt(const char* plaintext, const char* key, char* output);

/* Decrypts a DESEncrypt text `ciphertext` whose length L is a positive multiple
 * of 16. Writes the decrypted bytes up to the first zero byte among them, then
 * a NUL: at most L/2+1 bytes. Returns STATUS_OK, STATUS_BAD_LENGTH or
 * STATUS_NO_MEMORY. A wrong key is not detected. */
VELT_CRYPT_API CryptStatus DESDecrypt(const char* ciphertext, const char* key, char* output);

/* ---- Blowfish ----------------------------------------------------- */

/* Encrypts `plaintext` under `key` (any length, the empty text included).
 * Blocks of 8 bytes are not chained; each is keyed by the stretched key from
 * its own position on. Writes 2*P(L,8) uppercase hexadecimal digits and a
 * NUL: 2*P(L,8)+1 bytes. Returns STATUS_OK, or STATUS_NO_MEMORY. */
VELT_CRYPT_API CryptStatus BlowFishEncrypt(const char* plaintext, const char* key, char* output);

/* Decrypts a hexadecimal `ciphertext` whose length L is a positive multiple of
 * 16. Writes all L/2 decrypted bytes, padding and zero bytes included (not cut
 * at the first zero byte), then a NUL: exactly L/2+1 bytes. The padding that
 * BlowFishEncrypt added is the bytes 0, 1, 2, ... after the text (none when
 * the text filled whole blocks); a text never holds a zero byte, so the text
 * is everything before the first zero byte: strlen(output). Returns
 * STATUS_OK, STATUS_BAD_LENGTH or STATUS_NO_MEMORY. A wrong key is not
 * detected. */
VELT_CRYPT_API CryptStatus BlowFishDecrypt(const char* ciphertext, const char* key, char* output);

/* ---- Base64 ------------------------------------------------------- */

/* Encodes `text` (L at least 1) in standard Base64 with '=' padding and no line
 * breaks. Writes 4*ceil(L/3) characters and a NUL: 4*ceil(L/3)+1 bytes.
 * Returns STATUS_OK, STATUS_BAD_LENGTH (empty text) or STATUS_NO_MEMORY. */
VELT_CRYPT_API CryptStatus Base64Encode(const char* text, char* output);

/* Decodes a Base64 `text` whose length L is at least 4 and a multiple of 4.
 * Writes n = 3L/4 - (number of '=' at the end) bytes and a NUL: n+1 bytes.
 * The decoded bytes may hold zero bytes; compute n from the input as above.
 * Returns STATUS_OK; STATUS_BAD_LENGTH for a wrong length; STATUS_BAD_CHARACTER
 * for a character outside the alphabet, or a '=' anywhere but the last one or
 * two positions; or STATUS_NO_MEMORY. */
VELT_CRYPT_API CryptStatus Base64Decode(const char* text, char* output);

/* ---- Digests ------------------------------------------------------ */

/* The MD5 digest of `text` (possibly empty). Writes 32 uppercase hexadecimal
 * digits and a NUL: exactly 33 bytes. Returns STATUS_OK or STATUS_NO_MEMORY.
 * A one-way digest: nothing is encrypted. */
VELT_CRYPT_API CryptStatus MD5Encrypt(const char* text, char* output);

/* The SHA-512 digest of `text` (possibly empty). Writes 128 uppercase
 * hexadecimal digits and a NUL: exactly 129 bytes. Returns STATUS_OK or
 * STATUS_NO_MEMORY. A one-way digest: nothing is encrypted. */
VELT_CRYPT_API CryptStatus SHAEncrypt(const char* text, char* output);

/* ---- RSA ---------------------------------------------------------- */

/* Makes a key pair of size `index`, 0 to 5 (moduli of 128, 256, 512, 1024,
 * 2048 and 4096 bits; the public exponent is always 65537). Writes the modulus
 * as 32*2^index uppercase hexadecimal digits and a NUL into `modulus`
 * (32*2^index+1 bytes), then the private exponent as an even number of
 * uppercase digits, never more than the modulus has, and a NUL into
 * `private_exponent` (at most 32*2^index+1 bytes). The primes come from the
 * system's random source. Returns STATUS_OK, STATUS_BAD_SIZE (index out of
 * range), STATUS_NO_MEMORY, or STATUS_INVALID_VALUE (the system's random
 * source failed). */
VELT_CRYPT_API CryptStatus RSAMakeKey(int32_t index, char* modulus, char* private_exponent);

/* Encrypts `plaintext` (possibly empty, length L) under `modulus`, a
 * hexadecimal text of M digits, M from 32 to 1024 and a multiple of 32, with
 * e = 65537. The text is cut into blocks of M/4-2 bytes; writes ceil(L/(M/4-2))
 * ciphertext blocks of M uppercase digits each, then a NUL. Two encryptions of
 * one text differ. Returns STATUS_OK, STATUS_BAD_LENGTH (M),
 * STATUS_NO_MEMORY, STATUS_INVALID_VALUE (a modulus value of fewer than M/2
 * bytes, a modulus too small for its blocks, an even modulus the
 * exponentiation refuses, or a failed system random source) or
 * STATUS_OUT_OF_RANGE. */
VELT_CRYPT_API CryptStatus RSAEncrypt(const char* plaintext, const char* modulus, char* output);

/* Decrypts `ciphertext`, T hexadecimal digits (a multiple of M: none, or whole
 * blocks), under `modulus` (M digits, M from 32 to 1024 and a multiple of 32)
 * and `private_exponent` (an even number of digits, at least 2). Writes the
 * bytes of all decoded blocks, in order, then a NUL: at most T/4+1 bytes; for
 * a ciphertext of RSAEncrypt, the plaintext and its NUL. The empty ciphertext
 * (RSAEncrypt's output for the empty text) gives the empty text: one NUL, with
 * the key's lengths checked as for any other. Returns STATUS_OK,
 * STATUS_BAD_LENGTH, STATUS_NO_MEMORY, STATUS_INVALID_VALUE (wrong key,
 * damaged ciphertext, a modulus the exponentiation refuses) or
 * STATUS_OUT_OF_RANGE (a block greater than the modulus). */
VELT_CRYPT_API CryptStatus RSADecrypt(const char* ciphertext, const char* modulus,
                                      const char* private_exponent, char* output);

#ifdef __cplusplus
}
#endif

/* ---- Output sizes ----------------------------------------------------- */
/* Inline helpers giving the size of every output buffer from the input
 * lengths (AESEncryptSize, AESDecryptSize, ...). */
#include "velt_crypt_size.h"

#endif /* VELT_CRYPT_H */
