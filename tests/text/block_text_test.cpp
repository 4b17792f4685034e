// The hexadecimal codec and the block-text rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/paths.h"
#include "helpers/reference.h"
#include "helpers/test_util.h"
#include "text/block_text.h"
#include "text/hex.h"

namespace velt {
namespace {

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
    const int expected = (c < 0x3A || c >= 0x80) ? ((c - 0x30) & 0xF) : ((c - 0x37) & 0xF);
    EXPECT_EQ(HexNibble(static_cast<std::uint8_t>(c)), expected) << c;
  }
}

TEST(HexCodec, RoundTripsEveryByte) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::string text(513, '\0');
  HexEncode(all.data(), all.size(), text.data());
  std::vector<std::uint8_t> back(256);
  HexDecode(text.c_str(), 256, back.data());
  EXPECT_EQ(back, all);
}

TEST(HexCodec, WholeRunsAndTailsAgreeWithTheOneByteRule) {
  // Lengths around the 16 bytes that the codec takes at once, every
  // character value, both nibble orders, every path.
  auto rng = velt_test::MakeRng(5);
  velt_test::ForEachPath<HexPath>([&](HexPath path) {
    for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 256u}) {
      std::vector<std::uint8_t> bytes(n);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
      std::string high(2 * n, '?'), low(2 * n, '?');
      HexDigits<NibbleOrder::kHighFirst>(bytes.data(), n, high.data(), path);
      HexDigits<NibbleOrder::kLowFirst>(bytes.data(), n, low.data(), path);
      std::string expected_low;
      for (auto b : bytes) {
        expected_low.push_back("0123456789ABCDEF"[b & 15]);
        expected_low.push_back("0123456789ABCDEF"[b >> 4]);
      }
      EXPECT_EQ(high, velt_test::ToHex(bytes.data(), n)) << n;
      EXPECT_EQ(low, expected_low) << n;

      std::string text(2 * n, '\0');
      for (auto& c : text) c = static_cast<char>(1 + rng() % 255);
      std::vector<std::uint8_t> got_high(n), got_low(n);
      HexBytes<NibbleOrder::kHighFirst>(text.data(), n, got_high.data(), path);
      HexBytes<NibbleOrder::kLowFirst>(text.data(), n, got_low.data(), path);
      for (std::size_t j = 0; j < n; ++j) {
        const auto first = HexNibble(static_cast<std::uint8_t>(text[2 * j]));
        const auto second = HexNibble(static_cast<std::uint8_t>(text[2 * j + 1]));
        ASSERT_EQ(got_high[j], (first << 4) | second) << n << " " << j;
        ASSERT_EQ(got_low[j], (second << 4) | first) << n << " " << j;
      }
    }
  });
}

TEST(PaddedLength, Table) {
  struct Case {
    std::size_t x, block, expected;
  };
  const Case cases[] = {{0, 16, 16},  {1, 16, 16}, {15, 16, 16}, {16, 16, 16}, {17, 16, 32},
                        {32, 16, 32}, {0, 8, 8},   {8, 8, 8},    {9, 8, 16},   {303, 8, 304}};
  for (const auto& c : cases) {
    std::size_t out = 0;
    ASSERT_TRUE(PaddedLength(c.x, c.block, out));
    EXPECT_EQ(out, c.expected) << c.x << "/" << c.block;
  }
  std::size_t out = 0;
  EXPECT_FALSE(PaddedLength(SIZE_MAX - 3, 16, out));
}

std::vector<std::uint8_t> Pad(const std::string& text, std::size_t block) {
  std::size_t padded = 0;
  EXPECT_TRUE(PaddedLength(text.size(), block, padded));
  std::vector<std::uint8_t> out(padded);
  PadPlainText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out.data(), padded);
  return out;
}

std::vector<std::uint8_t> Counting(std::uint8_t from, std::uint8_t to) {
  std::vector<std::uint8_t> v;
  for (int b = from; b <= to; ++b) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

TEST(PadPlainText, CountsUpFromZero) {
  EXPECT_EQ(Pad("", 16), Counting(0, 15));

  auto five = Counting('a', 'e');
  auto pad = Counting(0, 10);
  five.insert(five.end(), pad.begin(), pad.end());
  EXPECT_EQ(Pad("abcde", 16), five);

  const std::string sixteen = "0123456789abcdef";
  EXPECT_EQ(Pad(sixteen, 16), std::vector<std::uint8_t>(sixteen.begin(), sixteen.end()));

  auto seventeen = std::vector<std::uint8_t>(sixteen.begin(), sixteen.end());
  seventeen.push_back('g');
  auto pad15 = Counting(0, 14);
  seventeen.insert(seventeen.end(), pad15.begin(), pad15.end());
  EXPECT_EQ(Pad(sixteen + "g", 16), seventeen);
  EXPECT_EQ(Pad("", 8), Counting(0, 7));
}

std::vector<std::uint8_t> Stretch(const std::string& key, std::size_t working) {
  std::vector<std::uint8_t> out(working + 1, 0x55);
  StretchKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), out.data(), working);
  return out;
}

TEST(StretchKey, RunsOfFFDownTo80) {
  auto empty = Stretch("", 16);
  auto expected = Counting(0xF0, 0xFF);
  std::reverse(expected.begin(), expected.end());
  expected.push_back(0);
  EXPECT_EQ(empty, expected);

  auto three = Stretch("xyz", 304);
  ASSERT_EQ(three.size(), 305u);
  EXPECT_EQ(std::string(three.begin(), three.begin() + 3), "xyz");
  for (std::size_t p = 3; p < 304; ++p) {
    EXPECT_EQ(three[p], 0xFF - ((p - 3) % 128)) << p;
  }
  EXPECT_EQ(three[3 + 255], 0x80);
  EXPECT_EQ(three[3 + 256], 0xFF);
  EXPECT_EQ(three[303], 0xD3);
  EXPECT_EQ(three[304], 0);

  const std::string k32 = "0123456789abcdefghijklmnopqrstuv";
  auto same = Stretch(k32, 32);
  EXPECT_EQ(std::string(same.begin(), same.begin() + 32), k32);
  EXPECT_EQ(same[32], 0);
}

TEST(StretchKey, PositionsDoNotDependOnWorkingLength) {
  const auto short_key = Stretch("key", 48);
  const auto long_key = Stretch("key", 400);
  EXPECT_TRUE(std::equal(short_key.begin(), short_key.begin() + 48, long_key.begin()));
  for (std::size_t p = 0; p < 400; ++p) EXPECT_NE(long_key[p], 0) << p;
}

}  // namespace
}  // namespace velt
