// RSADecrypt of outside input: the ciphertext text, a NUL, the modulus text,
// a NUL, the private-exponent text. Refused exactly for the wrong lengths;
// otherwise either refused with a status of its own (output untouched) or at
// most T/4 + 1 bytes written, the last of them a NUL.
#include "fuzz_support.h"

using velt_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = velt_fuzz::Texts(data, size, 3);
  const std::string& cipher = texts[0];
  const std::string& modulus = texts[1];
  const std::string& exponent = texts[2];
  const std::size_t t = cipher.size(), m = modulus.size(), d = exponent.size();
  // The empty ciphertext is the empty text's: its lengths are the key's alone.
  const bool valid = (t == 0 || t >= 32) && m >= 32 && m <= 1024 && m % 32 == 0 && t % m == 0 &&
                     d >= 2 && d % 2 == 0;
  velt_fuzz::Output out(valid ? t / 4 + 1 : 16);
  const CryptStatus status =
      RSADecrypt(cipher.c_str(), modulus.c_str(), exponent.c_str(), out.data());
  if (!valid) {
    Require(status == STATUS_BAD_LENGTH, "wrong length not refused");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  if (status != STATUS_OK) {
    Require(status == STATUS_INVALID_VALUE || status == STATUS_OUT_OF_RANGE, "unexpected status");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  Require(out.GuardIntact(), "wrote past T/4 + 1 bytes");
  // The decoded bytes may hold zero bytes; the last byte written is a NUL.
  std::size_t last = t / 4;
  while (last > 0 && static_cast<unsigned char>(out.data()[last]) == velt_fuzz::kGuard) --last;
  Require(out.data()[last] == '\0', "output does not end in a NUL");
  return 0;
}
