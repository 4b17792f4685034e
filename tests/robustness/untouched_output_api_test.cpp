// The calling rule for failures: whatever status other than STATUS_OK a
// function returns, it writes nothing into its output buffers. One row per
// function and refusal (running out of memory is the allocation sweep's).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "robustness/rsa_fixture_keys.h"
#include "velt_crypt.h"

namespace {

using velt_test::kKey128;

struct Row {
  const char* function;
  const char* input;
  int status;
  std::function<int(char* out, char* out2)> call;
};

TEST(CallingRules, EveryRefusalLeavesTheOutputUntouched) {
  const std::string cipher_of_another_key = [] {
    std::vector<char> out(128);
    EXPECT_EQ(RSAEncrypt("text", kKey128.modulus, out.data()), STATUS_OK);
    return std::string(out.data());
  }();
  const std::string even_modulus = "CCE9671762D4FE58256880DB86C9212A";
  const std::vector<Row> rows = {
      {"AESDecrypt", "odd length", STATUS_BAD_LENGTH,
       [](char* o, char*) { return AESDecrypt("ABC", "key", o); }},
      {"AESDecrypt", "empty text", STATUS_BAD_LENGTH,
       [](char* o, char*) { return AESDecrypt("", "key", o); }},
      {"AESDecrypt", "one and a half blocks", STATUS_BAD_LENGTH,
       [](char* o, char*) { return AESDecrypt(std::string(48, 'A').c_str(), "key", o); }},
      {"DESDecrypt", "odd length", STATUS_BAD_LENGTH,
       [](char* o, char*) { return DESDecrypt("ABC", "key", o); }},
      {"DESDecrypt", "empty text", STATUS_BAD_LENGTH,
       [](char* o, char*) { return DESDecrypt("", "key", o); }},
      {"BlowFishDecrypt", "odd length", STATUS_BAD_LENGTH,
       [](char* o, char*) { return BlowFishDecrypt("ABC", "key", o); }},
      {"BlowFishDecrypt", "empty text", STATUS_BAD_LENGTH,
       [](char* o, char*) { return BlowFishDecrypt("", "key", o); }},
      {"Base64Encode", "empty text", STATUS_BAD_LENGTH,
       [](char* o, char*) { return Base64Encode("", o); }},
      {"Base64Decode", "length 3", STATUS_BAD_LENGTH,
       [](char* o, char*) { return Base64Decode("QUJ", o); }},
      {"Base64Decode", "space inside", STATUS_BAD_CHARACTER,
       [](char* o, char*) { return Base64Decode("QU D", o); }},
      {"Base64Decode", "'=' inside", STATUS_BAD_CHARACTER,
       [](char* o, char*) { return Base64Decode("QQ=A", o); }},
      {"Base64Decode", "group after '=='", STATUS_BAD_CHARACTER,
       [](char* o, char*) { return Base64Decode("QQ==QUJD", o); }},
      {"RSAMakeKey", "index 6", STATUS_BAD_SIZE,
       [](char* o, char* o2) { return RSAMakeKey(6, o, o2); }},
      {"RSAMakeKey", "index -1", STATUS_BAD_SIZE,
       [](char* o, char* o2) { return RSAMakeKey(-1, o, o2); }},
      {"RSAEncrypt", "modulus of 6 digits", STATUS_BAD_LENGTH,
       [](char* o, char*) { return RSAEncrypt("text", "ABCDEF", o); }},
      {"RSAEncrypt", "even modulus", STATUS_INVALID_VALUE,
       [&](char* o, char*) { return RSAEncrypt("text", even_modulus.c_str(), o); }},
      {"RSAEncrypt", "modulus with a zero top byte", STATUS_INVALID_VALUE,
       [](char* o, char*) { return RSAEncrypt("text", "00E9671762D4FE58256880DB86C9212B", o); }},
      {"RSADecrypt", "length of no whole block", STATUS_BAD_LENGTH,
       [](char* o, char*) { return RSADecrypt("ABCD", kKey128.modulus, kKey128.exponent, o); }},
      {"RSADecrypt", "block above the modulus", STATUS_OUT_OF_RANGE,
       [](char* o, char*) {
         return RSADecrypt(std::string(32, 'F').c_str(), kKey128.modulus, kKey128.exponent, o);
       }},
      {"RSADecrypt", "exponent of another key", STATUS_INVALID_VALUE,
       [&](char* o, char*) {
         return RSADecrypt(cipher_of_another_key.c_str(), kKey128.modulus, "010001", o);
       }},
  };
  for (const Row& row : rows) {
    constexpr std::size_t kRoom = 512;
    std::vector<char> out(kRoom, '\x5A'), out2(kRoom, '\x5A');
    EXPECT_EQ(row.call(out.data(), out2.data()), row.status) << row.function << ", " << row.input;
    EXPECT_EQ(out, std::vector<char>(kRoom, '\x5A')) << row.function << ", " << row.input;
    EXPECT_EQ(out2, std::vector<char>(kRoom, '\x5A')) << row.function << ", " << row.input;
  }
}

}  // namespace
