// The T-table reference (the tests' one-block AES) against FIPS 197 and
// OpenSSL; every path is checked against it in aes_paths_test.cpp.
#include <gtest/gtest.h>
#include <openssl/aes.h>

#include <vector>

#include "cipher/aes.h"
#include "helpers/test_util.h"
#include "reference/primitives.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

// Checks the key expansion word by word, then single-block encryption and decryption, first
// against published vectors and then against OpenSSL on random data. AESEncryptBlock and
// AESDecryptBlock take the raw key, so callers hold no schedule between calls. The expansion is
// examined separately through AESKeySchedule, whose encrypt and decrypt arrays hold the round keys
// as 32-bit words.
TEST(AESExpandKey, Fips197AppendixA1) {
  // FIPS 197, Appendix A.1: key 2b7e1516 28aed2a6 abf71588 09cf4f3c.
  const auto key = FromHex("2B7E151628AED2A6ABF7158809CF4F3C");
  AESKeySchedule ks{};
  AESExpandKey(key.data(), ks);
  // Ten rounds need eleven round keys of four words, so the indices run from 0 to 43.
  EXPECT_EQ(ks.rounds, 10);
  struct Word {
    int index;
    std::uint32_t value;
  };
  // Words 0 to 3 are the key itself, word 4 is the first derived one, and 40 to 43 form the last
  // round key.
  const Word words[] = {{0, 0x2b7e1516},  {3, 0x09cf4f3c},  {4, 0xa0fafe17},  {5, 0x88542cb1},
                        {8, 0xf2c295f2},  {20, 0xd4d1c6f8}, {36, 0xac7766f3}, {40, 0xd014f9a8},
                        {41, 0xc9ee2589}, {42, 0xe13f0cc8}, {43, 0xb6630ca6}};
  for (const auto& w : words) EXPECT_EQ(ks.encrypt[w.index], w.value) << w.index;
  // The decryption schedule starts with the last round key and ends with the key.
  for (int j = 0; j < 4; ++j) {
    // Just the two end round keys are compared; the nine between them are left to the decryption
    // tests.
    EXPECT_EQ(ks.decrypt[j], ks.encrypt[40 + j]);
    EXPECT_EQ(ks.decrypt[40 + j], ks.encrypt[j]);
  }
}

TEST(AESBlock, Fips197Vectors) {
  struct Vector {
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"FIPS 197, Appendix B", "2B7E151628AED2A6ABF7158809CF4F3C",
       "3243F6A8885A308D313198A2E0370734", "3925841D02DC09FBDC118597196A0B32"},
      {"FIPS 197, Appendix C.1", "000102030405060708090A0B0C0D0E0F",
       "00112233445566778899AABBCCDDEEFF", "69C4E0D86A7B0430D8CDB78070B4C55A"},
  };
  for (const auto& v : vectors) {
    const auto key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
    std::uint8_t out[16];
    // The block comes before the key. Both are plain byte pointers, so swapping them would still
    // compile.
    AESEncryptBlock(plain.data(), key.data(), out);
    EXPECT_EQ(ToHex(out, 16), v.cipher) << v.source;
    // Starts from the published ciphertext rather than from `out`, so an encryption error can't
    // hide or cause a failure here.
    AESDecryptBlock(cipher.data(), key.data(), out);
    EXPECT_EQ(ToHex(out, 16), v.plain) << v.source;
  }
}

TEST(AESBlock, MatchesOpenSSLAndRoundTrips) {
  auto rng = velt_test::MakeRng(1);
  for (int i = 0; i < 2000; ++i) {
    std::uint8_t key[16], block[16], out[16], back[16], ref[16];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    // The special values overwrite bytes already drawn, so the later random cases stay the same.
    if (i == 0) std::fill(std::begin(key), std::end(key), 0);     // an ordinary key
    if (i == 1) std::fill(std::begin(key), std::end(key), 0x80);  // high bytes
    if (i == 2) std::fill(std::begin(block), std::end(block), 0xFF);
    AESEncryptBlock(block, key, out);
    AES_KEY ossl;
    AES_set_encrypt_key(key, 128, &ossl);
    AES_encrypt(block, ref, &ossl);
    ASSERT_EQ(ToHex(out, 16), ToHex(ref, 16)) << i;
    AESDecryptBlock(out, key, back);
    ASSERT_EQ(ToHex(back, 16), ToHex(block, 16)) << i;
  }
}

}  // namespace
}  // namespace velt
