/* A Windows host that loads Velt_Crypt.dll at run time and finds its
 * functions by name, as hosts in other languages do: load_dll [PATH.dll].
 * Encrypts a sample text with AES and decrypts it again. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int32_t(__cdecl* TextCipher)(const char* text, const char* key, char* output);

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "Velt_Crypt.dll";
  const char* text = "Attack at dawn";
  const char* key = "correct horse battery staple";
  char cipher[2 * 16 + 1]; /* 2*P(14,16) digits and a NUL */
  char plain[16 + 1];      /* at most L/2 + 1 bytes */
  HMODULE dll = LoadLibraryA(path);
  if (dll == NULL) {
    fprintf(stderr, "cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return EXIT_FAILURE;
  }
  /* GetProcAddress returns a generic function pointer (FARPROC); it is cast
   * to the function's own type through void (*)(void). */
  TextCipher encrypt = (TextCipher)(void (*)(void))GetProcAddress(dll, "AESEncrypt");
  TextCipher decrypt = (TextCipher)(void (*)(void))GetProcAddress(dll, "AESDecrypt");
  if (encrypt == NULL || decrypt == NULL) {
    fprintf(stderr, "AESEncrypt or AESDecrypt not found in %s\n", path);
    FreeLibrary(dll);
    return EXIT_FAILURE;
  }
  int ok = encrypt(text, key, cipher) == 0 && decrypt(cipher, key, plain) == 0 &&
           strcmp(plain, text) == 0;
  if (ok) printf("AESEncrypt: %s\nAESDecrypt: %s\n", cipher, plain);
  FreeLibrary(dll);
  if (!ok) fprintf(stderr, "round trip through %s failed\n", path);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
