/* A Windows program of the MSVC ABI that links Velt_Crypt.dll through the
 * import library Velt_Crypt.lib, as a Visual Studio project does. It needs no
 * C runtime (its entry point is its own, its output goes through kernel32),
 * so that clang and lld-link build it without a Windows SDK. It checks
 * published vectors and round trips, prints one line and exits 0 when all
 * hold. */
#include "velt_crypt.h"

typedef unsigned long DWORD;
typedef void *HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(DWORD which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void *data, DWORD size,
                                              DWORD *written, void *overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);

static int failures;

static int same(const char *a, const char *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static void say(const char *text) {
  DWORD n = 0, written;
  while (text[n]) ++n;
  WriteFile(GetStdHandle((DWORD)-11), text, n, &written, 0);
}

static void expect(int ok, const char *what) {
  if (!ok) {
    ++failures;
    say("FAIL: ");
    say(what);
    say("\n");
  }
}

static char md5[33], sha[129], b64[16], plain[64], cipher[64], modulus[33], exponent[33],
    rsa[33], back[9];

void start(void) {
  /* RFC 1321, FIPS 180-2 and RFC 4648 vectors. */
  expect(MD5Encrypt("abc", md5) == STATUS_OK && same(md5, "900150983CD24FB0D6963F7D28E17F72"),
         "MD5 of abc");
  expect(SHAEncrypt("abc", sha) == STATUS_OK &&
             same(sha, "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                       "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"),
         "SHA-512 of abc");
  expect(Base64Encode("foobar", b64) == STATUS_OK && same(b64, "Zm9vYmFy"), "Base64 of foobar");
  expect(AESEncrypt("Attack at dawn", "my key", cipher) == STATUS_OK &&
             AESDecrypt(cipher, "my key", plain) == STATUS_OK && same(plain, "Attack at dawn"),
         "AES round trip");
  expect(RSAMakeKey(0, modulus, exponent) == STATUS_OK &&
             RSAEncrypt("hi", modulus, rsa) == STATUS_OK &&
             RSADecrypt(rsa, modulus, exponent, back) == STATUS_OK && same(back, "hi"),
         "RSA round trip");
  /* A failure comes back as its status. */
  expect(AESDecrypt("ABC", "k", plain) == STATUS_BAD_LENGTH, "AES of a bad length");
  say(failures ? "msvc host: FAILED\n" : "msvc host: all checks passed\n");
  ExitProcess(failures ? 1u : 0u);
}
