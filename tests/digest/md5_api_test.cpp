// MD5Encrypt through the shared library.
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;
using velt_test::MakeRng;
using velt_test::RandomText;
using velt_test::ToHex;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Exactly the 32 digits and a NUL reach the caller's buffer.
std::string Digest(const std::string& text) {
  const auto w = CallWithCanary([&](char* out) { return MD5Encrypt(text.c_str(), out); }, 64);
  EXPECT_EQ(w.status, STATUS_OK);
  EXPECT_EQ(w.bytes.size(), 33u);
  EXPECT_EQ(w.bytes.back(), '\0');
  return w.bytes.c_str();
}

// RFC 1321, appendix A.5.
TEST(MD5, RfcTestSuite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : suite) EXPECT_EQ(Digest(text), Upper(digest)) << text;
}

// Every length 0-1000 and a few long ones (so every padding boundary: 55/56, 63/64, 119/120, ...)
// of random bytes 0x01-0xFF against OpenSSL.
TEST(MD5, MatchesOpenSsl) {
  auto rng = MakeRng(5);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 1000; ++length) lengths.push_back(length);
  // Texts of many blocks, compressed where they lie, ending inside a block and
  // one byte past a run of whole blocks; measured 8,192 bytes at a time, so
  // also a text of exactly one such piece and one ending inside the third.
  for (std::size_t length : {2049u, 3000u, 4097u, 8192u, 16511u, 65537u}) {
    lengths.push_back(length);
  }
  for (const std::size_t length : lengths) {
    const std::string text = RandomText(rng, length);
    unsigned char expected[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), expected);
    ASSERT_EQ(Digest(text), ToHex(expected, sizeof expected)) << "length " << length;
  }
}

TEST(MD5, OutputMayBeTheInput) {
  char buffer[64] = "message digest";
  ASSERT_EQ(MD5Encrypt(buffer, buffer), STATUS_OK);
  EXPECT_STREQ(buffer, "F96B697D7CB7938D525A2F31AAF161D0");
}

}  // namespace
