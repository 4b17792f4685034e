/* An outside program built against an installed Velt_Crypt: sizes its
 * buffers with the header's helpers and round-trips a text. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <velt_crypt.h>

int main(void) {
  const char* text = "installed and found";
  char* cipher = malloc(AESEncryptSize(strlen(text)));
  char* plain = NULL;
  int ok = 0;
  if (cipher != NULL && AESEncrypt(text, "key", cipher) == STATUS_OK) {
    plain = malloc(AESDecryptSize(strlen(cipher)));
    ok = plain != NULL && AESDecrypt(cipher, "key", plain) == STATUS_OK && strcmp(plain, text) == 0;
  }
  printf("%s %s\n", ok ? "ok" : "FAILED", cipher != NULL ? cipher : "");
  free(cipher);
  free(plain);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
