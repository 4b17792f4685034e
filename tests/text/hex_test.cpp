// The hexadecimal codec's rules: digits of bytes, bytes of any characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "text/hex.h"

namespace velt {
namespace {

// Encoding writes two digits per byte and a terminating zero, even for no bytes. Decoding accepts
// any character and reports no error, so these tests fix what non-digits yield as well.
TEST(HexEncode, UppercaseHighNibbleFirst) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0xAB, 0x5C};
  char text[11];
  HexEncode(bytes, 5, text);
  EXPECT_STREQ(text, "000AFFAB5C");
  HexEncode(bytes, 0, text);
  EXPECT_STREQ(text, "");
}

TEST(HexDecode, CharacterArithmetic) {
  struct Case {
    const char* pair;
    std::uint8_t byte;
  };
  // Only the low four bits survive: 'z' is 0x7A - 0x37 = 0x43, giving 3, and 'G' is 0x10, giving
  // 0.
  const Case cases[] = {
      {"ab", 0xAB}, {"AB", 0xAB}, {"G0", 0x00}, {"zz", 0x33}, {"\xFF\x80", 0xF0},
      {"W ", 0x00}, {"gw", 0x00}, {":Z", 0x33}, {"09", 0x09}, {"fF", 0xFF},
  };
  for (const auto& c : cases) {
    std::uint8_t out = 0x77;
    HexDecode(c.pair, 1, &out);
    EXPECT_EQ(out, c.byte) << velt_test::ToHex(c.pair, 2);
  }
}

TEST(HexDecode, EveryCharacterFollowsTheRule) {
  for (int c = 1; c < 256; ++c) {
    // Values from 0x80 up take the digit branch, so 0xFF gives 0xCF and then 0xF.
    const int expected = (c < 0x3A || c >= 0x80) ? ((c - 0x30) & 0xF) : ((c - 0x37) & 0xF);
    EXPECT_EQ(HexNibble(static_cast<std::uint8_t>(c)), expected) << c;
  }
}

TEST(HexCodec, RoundTripsEveryByte) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // 512 digits and the terminator.
  std::string text(513, '\0');
  HexEncode(all.data(), all.size(), text.data());
  std::vector<std::uint8_t> back(256);
  HexDecode(text.c_str(), 256, back.data());
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace velt
