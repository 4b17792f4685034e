// RSA texts of many blocks, raised in batches side by side: each block of
// the ciphertext checked alone on the one-block engine and by OpenSSL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "reference/rsa_oracle.h"
#include "robustness/rsa_fixture_keys.h"
#include "rsa/rsa_text.h"

namespace {

std::string Encrypt(const std::string& text, const char* modulus, velt::LanePath path) {
  std::vector<char> out(RSAEncryptSize(text.size(), std::strlen(modulus)));
  EXPECT_EQ(velt::RSAEncryptText(text.c_str(), modulus, velt::SystemRandom, out.data(), path),
            STATUS_OK);
  return out.data();
}

std::string Decrypt(const std::string& cipher, const char* key_modulus, const char* exponent,
                    velt::LanePath path) {
  std::vector<char> out(cipher.size() / 2 + 1);
  EXPECT_EQ(velt::RSADecryptText(cipher.c_str(), key_modulus, exponent, out.data(), path),
            STATUS_OK);
  return out.data();
}

// Texts of 1 to 40 blocks, raised in batches side by side on every path:
// the whole text decrypts on each path, and each block of the ciphertext
// decrypts alone (a one-block text, on the one-block engine) to its piece of
// the text, on OpenSSL as well where the padding is RFC 8017's (1024 bits).
// Decryption is a bijection on blocks, so this pins every ciphertext block
// (the padding's seeds take in the clock, so two encryptions differ).
TEST(RSAText, TextsOfManyBlocksEqualTheOneBlockResults) {
  auto rng = velt_test::MakeRng(19);
  for (const velt_test::FixtureKey* key :
       {&velt_test::kKey128, &velt_test::kKey1024, &velt_test::kKey4096}) {
    const std::size_t m = std::strlen(key->modulus);
    const std::size_t a = m / 4 - 2;
    const velt_test::Pkey pkey = velt_test::PkeyFromKey(key->modulus, key->exponent);
    const std::size_t most = key->bits == 4096 ? 10 : 40;
    for (std::size_t blocks = 1; blocks <= most; ++blocks) {
      SCOPED_TRACE(testing::Message() << key->bits << " bits, " << blocks << " blocks");
      const std::string text = velt_test::RandomText(rng, (blocks - 1) * a + 1 + rng() % a);
      velt_test::ForEachPath<velt::LanePath>([&](velt::LanePath path) {
        const std::string cipher = Encrypt(text, key->modulus, path);
        ASSERT_EQ(cipher.size(), blocks * m);
        velt_test::ForEachPath<velt::LanePath>([&](velt::LanePath other) {
          EXPECT_EQ(Decrypt(cipher, key->modulus, key->exponent, other), text);
        });
        std::string pieces, pieces_openssl;
        for (std::size_t j = 0; j < blocks; ++j) {
          const std::string block = cipher.substr(j * m, m);
          pieces += Decrypt(block, key->modulus, key->exponent, velt::LanePath::kPortable);
          if (key->bits == 1024) {
            pieces_openssl += velt_test::OaepDecrypt(pkey.get(), velt_test::FromHex(block))
                                  .value_or("(no decryption)");
          }
        }
        EXPECT_EQ(pieces, text);
        if (key->bits == 1024) {
          EXPECT_EQ(pieces_openssl, text);
        }
      });
    }
  }
}

}  // namespace
