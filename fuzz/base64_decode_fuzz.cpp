// Base64Decode of outside input. The status follows the length and
// character rules; an accepted text writes exactly 3L/4 - n bytes and a NUL,
// and those bytes are what OpenSSL's decoder makes of the same text.
#include <openssl/evp.h>

#include "fuzz_support.h"

using velt_fuzz::Require;

namespace {

bool InAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = velt_fuzz::Texts(data, size, 1)[0];
  const std::size_t length = text.size();
  // L + 1 bytes hold the at most 3L/4 + 1 of an accepted text and leave kGuard bytes behind them,
  // so a write beyond the exact size shows.
  velt_fuzz::Output out(length + 1);
  const CryptStatus status = Base64Decode(text.c_str(), out.data());
  // The length is judged before the characters, so a text wrong in both ways must report its
  // length. The empty text passes the modulo test and is caught by the first one.
  if (length < 4 || length % 4 != 0) {
    Require(status == STATUS_BAD_LENGTH, "wrong length not refused");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  std::size_t pads = 0;
  bool valid = true;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (InAlphabet(c)) continue;
    // '=' is accepted only as the last character or as the first of a closing pair: "QQ==" stops
    // at i = 2 with pads = 2, while "QQ=A" is invalid.
    const bool last = i == length - 1, last_two = i == length - 2 && text[length - 1] == '=';
    if (c != '=' || !(last || last_two)) {
      valid = false;
      break;
    }
    pads = length - i;
    break;
  }
  if (!valid) {
    Require(status == STATUS_BAD_CHARACTER, "bad character not refused");
    Require(out.UntouchedFrom(0), "refused call wrote its output");
    return 0;
  }
  Require(status == STATUS_OK, "valid text refused");
  const std::size_t n = 3 * length / 4 - pads;
  Require(out.data()[n] == '\0', "no NUL after the decoded bytes");
  Require(out.UntouchedFrom(n + 1), "wrote past 3L/4 - n + 1 bytes");
  std::vector<unsigned char> expected(3 * length / 4 + 1);
  // EVP_DecodeBlock counts each '=' as a zero byte and returns 3L/4 without subtracting them: 6
  // for "QUJDRA==", of which only n = 4 are compared.
  const int got =
      EVP_DecodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(length));
  Require(got == static_cast<int>(3 * length / 4), "OpenSSL refused a text accepted here");
  Require(std::memcmp(out.data(), expected.data(), n) == 0, "decoded bytes differ from OpenSSL's");
  return 0;
}
