// The header-only C++ interface, through the shared library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_util.h"
#include "velt_crypt.hpp"

namespace {

using velt_test::MakeRng;
using velt_test::RandomText;

// The C call with a generously sized buffer, for comparison.
std::string CEncrypt(CryptStatus (*f)(const char*, const char*, char*), const std::string& text,
                     const std::string& key) {
  // Two digits per byte of whole 16-byte blocks, plus the NUL: 100 bytes fill 7 blocks, so 225 of
  // the 264 chars are used.
  std::vector<char> out(2 * text.size() + 64);
  // ASSERT_EQ cannot be used in a function that returns a value.
  EXPECT_EQ(f(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

TEST(CppInterface, BlockCiphersMatchTheCCallsAndRoundTrip) {
  auto rng = MakeRng(8);
  // Lengths around the 16-byte block: 0 and 16 give one block, 17 starts a second.
  for (const std::size_t n : {0, 1, 15, 16, 17, 100}) {
    // The key lengths come out as 0, 5, 5, 10, 15 and 10. RandomText never makes a zero byte,
    // which would cut the text short in c_str().
    const std::string text = RandomText(rng, n), key = RandomText(rng, n % 7 * 5);
    const auto cipher = velt_crypt::AESEncrypt(text, key);
    ASSERT_TRUE(cipher.ok()) << n;
    EXPECT_EQ(cipher.value(), CEncrypt(::AESEncrypt, text, key)) << n;
    const auto plain = velt_crypt::AESDecrypt(cipher.value(), key);
    ASSERT_TRUE(plain) << n;
    EXPECT_EQ(plain.value(), text) << n;
  }
}

TEST(CppInterface, FailuresCarryTheirStatus) {
  // The explicit length keeps the bytes after the zero; without it the string would end at "ab".
  const std::string with_nul("ab\0cd", 5);
  struct Case {
    const char* what;
    velt_crypt::Result<std::string> result;
    CryptStatus want;
  };
  // The 31 digits with a zero byte must report the character, whereas the same digits alone report
  // the length. 48 digits are one and a half blocks.
  const Case cases[] = {
      // A zero byte would end the text early, so it is refused, not cut.
      {"zero byte in text", velt_crypt::AESEncrypt(with_nul, "key"), STATUS_BAD_CHARACTER},
      {"zero byte in key", velt_crypt::AESEncrypt("text", with_nul), STATUS_BAD_CHARACTER},
      {"zero byte in ciphertext", velt_crypt::AESDecrypt(std::string(31, 'A') + '\0', "k"),
       STATUS_BAD_CHARACTER},
      {"empty ciphertext", velt_crypt::AESDecrypt("", "k"), STATUS_BAD_LENGTH},
      {"31 digits", velt_crypt::AESDecrypt(std::string(31, 'A'), "k"), STATUS_BAD_LENGTH},
      {"48 digits", velt_crypt::AESDecrypt(std::string(48, 'A'), "k"), STATUS_BAD_LENGTH},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.ok()) << c.what;
    EXPECT_EQ(c.result.status(), c.want) << c.what;
    EXPECT_TRUE(c.result.value().empty()) << c.what;
    EXPECT_EQ(c.result.value_or("fallback"), "fallback") << c.what;
  }
}

TEST(CppInterface, EveryStatusHasItsOwnNameAndMessage) {
  // Sets drop duplicates, so seven entries mean that no two statuses share a text.
  std::set<std::string> names, messages;
  for (const CryptStatus s : {STATUS_OK, STATUS_BAD_LENGTH, STATUS_BAD_CHARACTER, STATUS_BAD_SIZE,
                              STATUS_NO_MEMORY, STATUS_INVALID_VALUE, STATUS_OUT_OF_RANGE}) {
    names.insert(velt_crypt::StatusName(s));
    messages.insert(velt_crypt::StatusMessage(s));
  }
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(messages.size(), 7u);
  // A single listed status falling through to the unknown name would still leave seven distinct
  // names.
  EXPECT_EQ(names.count("STATUS_UNKNOWN"), 0u);
  EXPECT_STREQ(velt_crypt::StatusName(-1), "STATUS_UNKNOWN");
}

}  // namespace
