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
  char cipher[2 * 16 + 1];   /* 2*P(14,16) digits and a NUL */
  char plain[16 + 1];        /* at most L/2 + 1 bytes */

  printf("text:       %s\nkey:        %s\n", text, key);
  if (!Check("AESEncrypt", AESEncrypt(text, key, cipher))) return EXIT_FAILURE;
  printf("AESEncrypt: %s\n", cipher);
  if (!Check("AESDecrypt", AESDecrypt(cipher, key, plain))) return EXIT_FAILURE;
  printf("AESDecrypt: %s\n", plain);
  return strcmp(plain, text) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
