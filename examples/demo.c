/* A small host program: encrypts a sample text and decrypts it again. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velt_crypt.h"

static int Check(const char* what, CryptStatus status) {
  if (status != STATUS_OK) {
    fprintf(stderr, "%s failed with status %d\n", what, (int)status);
    return 0;
  }
  return 1;
}

int main(void) {
  const char* text = "Attack at dawn";
  const char* key = "correct horse battery staple";
  char cipher[2 * 16 + 1]; /* 2*P(14,16) digits and a NUL */
  char plain[16 + 1];      /* at most L/2 + 1 bytes */

  printf("text:       %s\nkey:        %s\n", text, key);
  if (!Check("AESEncrypt", AESEncrypt(text, key, cipher))) return EXIT_FAILURE;
  printf("AESEncrypt: %s\n", cipher);
  if (!Check("AESDecrypt", AESDecrypt(cipher, key, plain))) return EXIT_FAILURE;
  printf("AESDecrypt: %s\n", plain);
  if (strcmp(plain, text) != 0) return EXIT_FAILURE;

  /* ---- DES variant ---- */
  {
    char des_cipher[2 * 16 + 1]; /* 2*P(14,8) digits and a NUL */
    char des_plain[16 + 1];      /* at most L/2 + 1 bytes */
    if (!Check("DESEncrypt", DESEncrypt(text, key, des_cipher))) return EXIT_FAILURE;
    printf("DESEncrypt: %s\n", des_cipher);
    if (!Check("DESDecrypt", DESDecrypt(des_cipher, key, des_plain))) return EXIT_FAILURE;
    printf("DESDecrypt: %s\n", des_plain);
    if (strcmp(des_plain, text) != 0) return EXIT_FAILURE;
  }

  /* ---- Base64 and digests ---- */
  {
    char base64[4 * ((14 + 2) / 3) + 1]; /* 4*ceil(L/3) characters and a NUL */
    char decoded[3 * 20 / 4 + 1];        /* 3L/4 - n bytes and a NUL */
    char md5[33];                        /* 32 digits and a NUL */
    char sha[129];                       /* 128 digits and a NUL */
    if (!Check("Base64Encode", Base64Encode(text, base64))) return EXIT_FAILURE;
    printf("Base64Encode: %s\n", base64);
    if (!Check("Base64Decode", Base64Decode(base64, decoded))) return EXIT_FAILURE;
    printf("Base64Decode: %s\n", decoded);
    if (!Check("MD5Encrypt", MD5Encrypt(text, md5))) return EXIT_FAILURE;
    printf("MD5Encrypt:   %s\n", md5);
    if (!Check("SHAEncrypt", SHAEncrypt(text, sha))) return EXIT_FAILURE;
    printf("SHAEncrypt:   %s\n", sha);
    if (strcmp(decoded, text) != 0) return EXIT_FAILURE;
  }

  /* Blowfish: 8-byte blocks. Decryption writes every block byte, the padding
   * included, and a NUL; the text ends at the first zero byte. */
  {
    char bf_cipher[2 * 16 + 1]; /* 2*P(14,8) digits and a NUL */
    char bf_plain[16 + 1];      /* exactly L/2 + 1 bytes */
    if (!Check("BlowFishEncrypt", BlowFishEncrypt(text, key, bf_cipher))) return EXIT_FAILURE;
    printf("BlowFishEncrypt: %s\n", bf_cipher);
    if (!Check("BlowFishDecrypt", BlowFishDecrypt(bf_cipher, key, bf_plain))) return EXIT_FAILURE;
    printf("BlowFishDecrypt: %s\n", bf_plain);
    if (strcmp(bf_plain, text) != 0) return EXIT_FAILURE;
  }

  /* ---- RSA ---- */
  {
    static char modulus[256 + 1];    /* size index 3: 256 digits and a NUL */
    static char exponent[256 + 1];   /* at most as many digits as the modulus */
    static char rsa_cipher[256 + 1]; /* one block of 256 digits per 62 bytes */
    static char rsa_plain[256 / 4 + 1];
    if (!Check("RSAMakeKey", RSAMakeKey(3, modulus, exponent))) return EXIT_FAILURE;
    /* The private exponent is a secret: the demo shows only its length. */
    printf("RSAMakeKey: modulus %s\n            private exponent of %u digits\n", modulus,
           (unsigned)strlen(exponent));
    if (!Check("RSAEncrypt", RSAEncrypt(text, modulus, rsa_cipher))) return EXIT_FAILURE;
    printf("RSAEncrypt: %s\n", rsa_cipher);
    if (!Check("RSADecrypt", RSADecrypt(rsa_cipher, modulus, exponent, rsa_plain))) {
      return EXIT_FAILURE;
    }
    printf("RSADecrypt: %s\n", rsa_plain);
    if (strcmp(rsa_plain, text) != 0) return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
