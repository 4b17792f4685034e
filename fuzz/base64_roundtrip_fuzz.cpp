// Base64Encode then Base64Decode of a text: exactly 4 * ceil(L/3) characters
// and a NUL, the same characters as OpenSSL's encoder, then the text back.
#include <openssl/evp.h>

#include "fuzz_support.h"

using velt_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velt_fuzz::Texts(data, size, 1)[0];
  const std::size_t length = text.size();
  // Adding 2 makes the integer division round up: 14 bytes give 16 / 3 = 5 groups, so 20
  // characters.
  const std::size_t chars = 4 * ((length + 2) / 3);
  velt_fuzz::Output encoded(chars + 1);
  const CryptStatus status = Base64Encode(text.c_str(), encoded.data());
  // For the empty text chars is 0, and not even a NUL may be written.
  if (length == 0) {
    Require(status == STATUS_BAD_LENGTH, "empty text not refused");
    Require(encoded.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  Require(status == STATUS_OK, "encoding failed");
  Require(encoded.GuardIntact(), "encoding wrote past 4 * ceil(L/3) + 1 bytes");
  std::vector<unsigned char> expected(chars + 1);
  // EVP_EncodeBlock ends its output with a NUL, so comparing chars + 1 bytes checks the terminator
  // too.
  EVP_EncodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(length));
  Require(std::memcmp(encoded.data(), expected.data(), chars + 1) == 0, "differs from OpenSSL");

  // The decoder drops the bytes that '=' stands for, so L + 1 bytes suffice; one byte more would
  // hit the guard.
  velt_fuzz::Output decoded(length + 1);
  Require(Base64Decode(encoded.data(), decoded.data()) == STATUS_OK, "decoding failed");
  Require(decoded.GuardIntact(), "decoding wrote past L + 1 bytes");
  Require(std::memcmp(decoded.data(), text.c_str(), length + 1) == 0, "round trip lost the text");
  return 0;
}
