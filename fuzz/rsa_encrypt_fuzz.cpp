// RSAEncrypt of outside input: the text, then a NUL, then the modulus text.
// Refused exactly for the wrong modulus lengths; otherwise either refused
// with a status of its own (output untouched) or ceil(L/A) blocks of M
// uppercase digits and a NUL, each block below the modulus.
#include "fuzz_support.h"

using velt_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = velt_fuzz::Texts(data, size, 2);
  const std::string& text = texts[0];
  const std::string& modulus = texts[1];
  const std::size_t m = modulus.size();
  const bool valid = m >= 32 && m <= 1024 && m % 32 == 0;
  const std::size_t a = valid ? m / 4 - 2 : 1;
  const std::size_t blocks = valid ? (text.size() + a - 1) / a : 0;
  velt_fuzz::Output out(valid ? blocks * m + 1 : 16);
  const CryptStatus status = RSAEncrypt(text.c_str(), modulus.c_str(), out.data());
  if (!valid) {
    Require(status == STATUS_BAD_LENGTH, "wrong modulus length not refused");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  if (status != STATUS_OK) {
    Require(status == STATUS_INVALID_VALUE || status == STATUS_OUT_OF_RANGE, "unexpected status");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  Require(out.GuardIntact(), "wrote past the stated size");
  Require(velt_fuzz::IsUpperHex(out.data(), blocks * m), "ciphertext is not uppercase digits");
  Require(out.data()[blocks * m] == '\0', "ciphertext does not end after its blocks");
  // Uppercase digits of equal length compare as the numbers do.
  std::string upper = modulus;
  for (auto& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  if (velt_fuzz::IsUpperHex(upper.data(), m)) {
    for (std::size_t j = 0; j < blocks; ++j) {
      Require(std::memcmp(out.data() + j * m, upper.data(), m) < 0, "a block is not below N");
    }
  }
  return 0;
}
