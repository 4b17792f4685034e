// The RSA text interface's internal rules: which moduli the exponentiation
// takes, and a failing system random source.
#include "rsa/rsa_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "rsa/rsa_key.h"

namespace {

using velt_test::FromHex;

TEST(RSAExponentiation, WhichModuliAreTaken) {
  struct Case {
    const char* hex;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {"00", false, "zero"},
      {"00000000", false, "zero, several bytes"},
      {"01", true, "odd"},
      {"C0000000000000000000000000000001", true, "odd"},
      {"02", true, "even, below 2^28"},
      {"0000000002", true, "even, below 2^28, leading zero bytes"},
      {"0FFFFFFE", true, "even, below 2^28"},
      {"10000000", true, "2^28: bits from 28 up all ones"},
      {"20000000", false, "2^29"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE", true, "bits from 28 up all ones"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFF0000000", true, "bits from 28 up all ones"},
      // 28-bit pieces from the least significant end; bit 28 is clear in
      // each of these, so only the count of all-ones pieces decides.
      {"FFFFFFFFFFFFFFFFFFFFFFFFE0000000", true, "2 of 5 pieces all ones"},
      {"80000000001FFFFFFFFFFFFFF1234566", true, "2 of 5 pieces all ones"},
      {"80000000001FFFFFFEFFFFFFF1234566", false, "1 of 5 pieces all ones"},
      {"2FFFFFFFFFFFFFF0000002", true, "2 of 4 pieces all ones, the top one partial"},
      {"02FFFFFFF0000002", true, "1 of 3 pieces all ones"},
      {"02FFFFFFE0000002", false, "no piece all ones"},
      {"80000000000000000000000000000000", false, "top bit alone"},
      {"9A3C6E8F0B2D4F61839BA5C7E9F0A2B4", false, "even, no special form"},
      {"FFFF00000000000000FFFFFFF0000002", false,
       "1 of 5 pieces all ones; bits 28 up to 32 ones, not all of them"},
  };
  for (const auto& c : cases) {
    const auto bytes = FromHex(c.hex);
    EXPECT_EQ(velt::ExponentiationAcceptsModulus(bytes.data(), bytes.size()), c.accepted)
        << c.hex << ": " << c.why;
  }
}

bool NoRandom(std::uint8_t*, std::size_t) noexcept {
  return false;
}

TEST(RSAText, FailingRandomSourceWritesNothing) {
  std::vector<char> n(40), d(40);
  ASSERT_EQ(velt::RSAMakeKey(0, velt::SystemRandom, n.data(), d.data()), STATUS_OK);
  std::vector<char> out(200, 'Z');
  EXPECT_EQ(velt::RSAEncryptText("abc", n.data(), NoRandom, out.data()), STATUS_INVALID_VALUE);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(200, 'Z'));
  // The empty text has no block and draws nothing.
  EXPECT_EQ(velt::RSAEncryptText("", n.data(), NoRandom, out.data()), STATUS_OK);
  EXPECT_EQ(out[0], '\0');
}

}  // namespace
