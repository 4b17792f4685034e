// The decoder checks the groups before the last one in bulk and the last one
// character by character; a fault must be found wherever it stands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "velt_crypt.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TEST(Base64Groups, EveryByteAtEveryPositionOfTheEarlierGroups) {
  const std::string valid = "QUJDREVGR0hJSktMTU5PUA==";  // 24 characters, the last group padded
  std::vector<char> expected(32, '\x5A');
  ASSERT_EQ(Base64Decode(valid.c_str(), expected.data()), STATUS_OK);
  for (std::size_t at = 0; at + 4 < valid.size(); ++at) {
    for (int c = 1; c < 256; ++c) {
      std::string text = valid;
      text[at] = static_cast<char>(c);
      std::vector<char> out(32, '\x5A');
      const int status = Base64Decode(text.c_str(), out.data());
      if (std::strchr(kAlphabet, c) != nullptr) {
        ASSERT_EQ(status, STATUS_OK) << at << " " << c;
      } else {
        // '=' before the last two positions is out of place too.
        ASSERT_EQ(status, STATUS_BAD_CHARACTER) << at << " " << c;
        ASSERT_EQ(out, std::vector<char>(32, '\x5A')) << at << " " << c;
      }
    }
  }
}

TEST(Base64Groups, LongTextsDecodeAndRefuseAsShortOnesDo) {
  // Past the stack's share: a fault near the end of a long text, and a long
  // valid text decoded in full.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "QUJD";
  std::vector<char> out(text.size(), '\x5A');
  ASSERT_EQ(Base64Decode(text.c_str(), out.data()), STATUS_OK);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "ABC";
  EXPECT_EQ(std::string(out.data()), expected);
  text[text.size() - 7] = '-';
  EXPECT_EQ(Base64Decode(text.c_str(), out.data()), STATUS_BAD_CHARACTER);
}

}  // namespace
