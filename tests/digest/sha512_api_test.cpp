// SHAEncrypt (SHA-512) through the shared library.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;
using velt_test::MakeRng;
using velt_test::RandomText;
using velt_test::ToHex;

// Exactly the 128 digits and a NUL reach the caller's buffer.
std::string Digest(const std::string& text) {
  const auto w = CallWithCanary([&](char* out) { return SHAEncrypt(text.c_str(), out); }, 160);
  EXPECT_EQ(w.status, STATUS_OK);
  EXPECT_EQ(w.bytes.size(), 129u);
  EXPECT_EQ(w.bytes.back(), '\0');
  return w.bytes.c_str();
}

TEST(SHA512, PublishedExamples) {
  const std::pair<std::string, const char*> examples[] = {
      // NIST CAVS SHA512ShortMsg, Len = 0.
      {"",
       "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
       "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"},
      // FIPS 180-2, appendix C.1.
      {"abc",
       "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
       "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
      // FIPS 180-2, appendix C.2 (896 bits: the length field spills into a
      // second block).
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
       "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},
      // FIPS 180-2, appendix C.3: one million 'a'.
      {std::string(1000000, 'a'),
       "E718483D0CE769644E2E42C7BC15B4638E1F98B13B2044285632A803AFA973EB"
       "DE0FF244877EA60A4CB0432CE577C31BEB009C5C2C49AA2E4EADB217AD8CC09B"},
  };
  for (const auto& [text, digest] : examples) {
    EXPECT_EQ(Digest(text), digest) << text.substr(0, 16);
  }
}

// Every length 0-1000 and a few long ones (so every padding boundary: 111/112, 127/128, 239/240,
// ...) of random bytes 0x01-0xFF against OpenSSL.
TEST(SHA512, MatchesOpenSsl) {
  auto rng = MakeRng(512);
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
    unsigned char expected[SHA512_DIGEST_LENGTH];
    SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), expected);
    ASSERT_EQ(Digest(text), ToHex(expected, sizeof expected)) << "length " << length;
  }
}

TEST(SHA512, OutputMayBeTheInput) {
  char buffer[160] = "abc";
  ASSERT_EQ(SHAEncrypt(buffer, buffer), STATUS_OK);
  EXPECT_STREQ(buffer,
               "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
               "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");
}

}  // namespace
