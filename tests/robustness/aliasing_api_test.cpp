// The output buffer may be the memory of any input text: every function reads
// its inputs in full before it writes. Each call is made once into a buffer
// of its own and once into the memory of one input (made large enough for
// the output), and both must give the same result.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "robustness/rsa_fixture_keys.h"
#include "velt_crypt.h"
#include "velt_crypt_size.h"

namespace {

using velt_test::kKey128;

// A call with two text arguments; `which` picks the one the output overlays.
using Call2 = std::function<int(const char*, const char*, char*)>;

struct Case {
  const char* name;
  Call2 call;
  std::string first, second;
  std::size_t output_size;  // the bytes the call writes
};

void ExpectSameWhenAliased(const Case& c, int which) {
  std::vector<char> separate(c.output_size + 64, '\x5A');
  const int status = c.call(c.first.c_str(), c.second.c_str(), separate.data());
  ASSERT_EQ(status, STATUS_OK) << c.name;

  std::vector<char> first(std::max(c.first.size() + 1, c.output_size) + 64, '\x5A');
  std::vector<char> second(std::max(c.second.size() + 1, c.output_size) + 64, '\x5A');
  std::memcpy(first.data(), c.first.c_str(), c.first.size() + 1);
  std::memcpy(second.data(), c.second.c_str(), c.second.size() + 1);
  char* out = which == 0 ? first.data() : second.data();
  ASSERT_EQ(c.call(first.data(), second.data(), out), STATUS_OK) << c.name << " aliased " << which;
  EXPECT_EQ(std::memcmp(out, separate.data(), c.output_size), 0)
      << c.name << ": output over input " << which << " differs";
}

TEST(CallingRules, OutputMayOverlayAnyInput) {
  const std::string text = "a text of several blocks for every cipher, 0123456789";
  std::vector<char> b64(128), rsa(512);
  ASSERT_EQ(Base64Encode(text.c_str(), b64.data()), STATUS_OK);
  ASSERT_EQ(RSAEncrypt(text.c_str(), kKey128.modulus, rsa.data()), STATUS_OK);
  const auto one = [](CryptStatus (*f)(const char*, char*)) {
    return [f](const char* a, const char*, char* o) { return f(a, o); };
  };
  const std::string key = "a key of some length";
  const auto hex = [&](CryptStatus (*f)(const char*, const char*, char*)) {
    std::vector<char> out(2 * text.size() + 64);
    EXPECT_EQ(f(text.c_str(), key.c_str(), out.data()), STATUS_OK);
    return std::string(out.data());
  };
  const std::string aes = hex(AESEncrypt), des = hex(DESEncrypt), blowfish = hex(BlowFishEncrypt);
  const std::vector<Case> cases = {
      {"AESEncrypt", AESEncrypt, text, key, aes.size() + 1},
      {"AESDecrypt", AESDecrypt, aes, key, text.size() + 1},
      {"DESEncrypt", DESEncrypt, text, key, des.size() + 1},
      {"DESDecrypt", DESDecrypt, des, key, text.size() + 1},
      {"BlowFishEncrypt", BlowFishEncrypt, text, key, blowfish.size() + 1},
      {"BlowFishDecrypt", BlowFishDecrypt, blowfish, key,
       VeltCryptPaddedLength(text.size(), 8) + 1},
      {"Base64Encode", one(Base64Encode), text, "", std::strlen(b64.data()) + 1},
      {"Base64Decode", one(Base64Decode), b64.data(), "", text.size() + 1},
      {"MD5Encrypt", one(MD5Encrypt), text, "", 33},
      {"SHAEncrypt", one(SHAEncrypt), text, "", 129},
      {"RSADecrypt",
       [](const char* c, const char* n, char* o) { return RSADecrypt(c, n, kKey128.exponent, o); },
       rsa.data(), kKey128.modulus, text.size() + 1},
  };
  for (const auto& c : cases) {
    ExpectSameWhenAliased(c, 0);
    if (!c.second.empty()) ExpectSameWhenAliased(c, 1);
  }
}

// RSAEncrypt's blocks are padded at random: the aliased result is checked by
// decrypting it.
TEST(CallingRules, RSAEncryptOutputMayOverlayItsInputs) {
  const std::string text = "a text of two blocks";
  for (int which = 0; which < 2; ++which) {
    std::vector<char> first(512, '\x5A'), second(512, '\x5A');
    std::memcpy(first.data(), text.c_str(), text.size() + 1);
    std::memcpy(second.data(), kKey128.modulus, std::strlen(kKey128.modulus) + 1);
    char* out = which == 0 ? first.data() : second.data();
    ASSERT_EQ(RSAEncrypt(first.data(), second.data(), out), STATUS_OK);
    std::vector<char> plain(64);
    ASSERT_EQ(RSADecrypt(out, kKey128.modulus, kKey128.exponent, plain.data()), STATUS_OK);
    EXPECT_EQ(std::string(plain.data()), text) << "aliased " << which;
  }
}

}  // namespace
