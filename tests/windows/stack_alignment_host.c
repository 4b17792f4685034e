/* A 32-bit Windows host that calls every export of Velt_Crypt.dll with the
 * stack pointer at each of the four alignments the 32-bit ABI allows at a
 * call (0, 4, 8 and 12 bytes past a multiple of 16), as hosts built by MSVC,
 * Delphi or Visual Basic do. Each result must equal the one made at the
 * 16-byte alignment that GCC itself keeps; a function that kept 16-byte
 * values on a stack it took for aligned would fault instead. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velt_crypt.h"

/* velt_call_at(fn, args, count, offset) pushes `count` 32-bit arguments and
 * calls fn (cdecl) with the stack pointer at offset bytes past a multiple of
 * 16 at the call instruction. velt_stack_at_call returns the stack pointer
 * its caller had at the call, so that the host can check the trampoline. */
__asm__(
    ".text\n"
    ".globl velt_call_at\n"
    "velt_call_at:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 16(%ebp), %ecx\n"
    "  leal 0(,%ecx,4), %eax\n"
    "  movl %esp, %edx\n"
    "  subl %eax, %edx\n"
    "  subl $32, %edx\n"
    "  andl $-16, %edx\n"
    "  addl 20(%ebp), %edx\n"
    "  movl %edx, %esp\n"
    "  movl 12(%ebp), %esi\n"
    "  movl %esp, %edi\n"
    "  cld\n"
    "  rep movsl\n"
    "  call *8(%ebp)\n"
    "  leal -8(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n"
    ".globl velt_stack_at_call\n"
    "velt_stack_at_call:\n"
    "  leal 4(%esp), %eax\n"
    "  ret\n");
extern int32_t CallAt(void (*fn)(void), const uintptr_t* args, int count,
                      int offset) __asm__("velt_call_at");
extern void StackAtCall(void) __asm__("velt_stack_at_call");

typedef void (*AnyFunction)(void);
#define FN(f) ((AnyFunction)(void (*)(void))(f))
#define ARG(p) ((uintptr_t)(p))

static int failures = 0;

static void Expect(int ok, const char* what, int offset) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s at stack offset %d\n", what, offset);
    ++failures;
  }
}

static char text[301];
static char reference[12][700];

/* Calls fn(input..., output) at the offset; at offset 0 keeps the output
 * as the reference, at the others compares with it. */
static void Check(int slot, const char* name, AnyFunction fn, const uintptr_t* args, int count,
                  char* output, int offset) {
  memset(output, 0x55, 700);
  output[699] = 0;
  int32_t status = CallAt(fn, args, count, offset);
  Expect(status == STATUS_OK, name, offset);
  if (offset == 0) {
    strcpy(reference[slot], output);
  } else {
    Expect(strcmp(reference[slot], output) == 0, name, offset);
  }
}

int main(void) {
  static const int offsets[] = {0, 4, 8, 12};
  for (int i = 0; i < 300; ++i) text[i] = (char)('A' + i % 26);
  const char* key = "my key, longer than one block of every cipher";
  static char out[700], back[700], modulus[700], exponent[700], rsa[2000], rsa_back[700];

  for (int k = 0; k < 4; ++k) {
    const int offset = offsets[k];
    uintptr_t probe = (uintptr_t)CallAt(FN(StackAtCall), NULL, 0, offset);
    Expect((probe & 15u) == (uintptr_t)offset, "the trampoline's alignment", offset);

    struct Cipher {
      const char* encrypt_name;
      AnyFunction encrypt, decrypt;
    } ciphers[] = {{"AESEncrypt/AESDecrypt", FN(AESEncrypt), FN(AESDecrypt)},
                   {"DESEncrypt/DESDecrypt", FN(DESEncrypt), FN(DESDecrypt)},
                   {"BlowFishEncrypt/BlowFishDecrypt", FN(BlowFishEncrypt), FN(BlowFishDecrypt)}};
    for (int c = 0; c < 3; ++c) {
      const uintptr_t encrypt_args[] = {ARG(text), ARG(key), ARG(out)};
      Check(2 * c, ciphers[c].encrypt_name, ciphers[c].encrypt, encrypt_args, 3, out, offset);
      const uintptr_t decrypt_args[] = {ARG(out), ARG(key), ARG(back)};
      Check(2 * c + 1, ciphers[c].encrypt_name, ciphers[c].decrypt, decrypt_args, 3, back, offset);
      Expect(strncmp(back, text, 300) == 0, ciphers[c].encrypt_name, offset);
    }
    const uintptr_t encode_args[] = {ARG(text), ARG(out)};
    Check(6, "Base64Encode", FN(Base64Encode), encode_args, 2, out, offset);
    const uintptr_t decode_args[] = {ARG(out), ARG(back)};
    Check(7, "Base64Decode", FN(Base64Decode), decode_args, 2, back, offset);
    Expect(strcmp(back, text) == 0, "Base64Decode", offset);
    const uintptr_t digest_args[] = {ARG(text), ARG(out)};
    Check(8, "MD5Encrypt", FN(MD5Encrypt), digest_args, 2, out, offset);
    Check(9, "SHAEncrypt", FN(SHAEncrypt), digest_args, 2, out, offset);

    /* Keys and RSA ciphertexts differ from call to call: a key made at this
     * offset must encrypt and decrypt at this offset. */
    const uintptr_t key_args[] = {2, ARG(modulus), ARG(exponent)};
    Expect(CallAt(FN(RSAMakeKey), key_args, 3, offset) == STATUS_OK, "RSAMakeKey", offset);
    Expect(strlen(modulus) == 128, "RSAMakeKey's modulus", offset);
    const uintptr_t encrypt_args[] = {ARG(text), ARG(modulus), ARG(rsa)};
    Expect(CallAt(FN(RSAEncrypt), encrypt_args, 3, offset) == STATUS_OK, "RSAEncrypt", offset);
    const uintptr_t decrypt_args[] = {ARG(rsa), ARG(modulus), ARG(exponent), ARG(rsa_back)};
    Expect(CallAt(FN(RSADecrypt), decrypt_args, 4, offset) == STATUS_OK, "RSADecrypt", offset);
    Expect(strcmp(rsa_back, text) == 0, "RSADecrypt's text", offset);
  }
  if (failures != 0) return EXIT_FAILURE;
  puts("every export at stack offsets 0, 4, 8 and 12: same results");
  return EXIT_SUCCESS;
}
