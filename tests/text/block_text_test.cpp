// The block-text rules: padded lengths, padding, key stretching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "reference/primitives.h"
#include "text/block_text.h"

namespace velt {
namespace {

// These tests pin exact bytes for the three helpers. PaddedLength rounds up to a whole block, and
// Pad uses its result to size the buffer that PadPlainText fills. Empty text still takes one
// block, while a text that already ends on a block boundary gains none, so the padding alone can't
// tell where the text ended.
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
  // The next multiple of 16 above SIZE_MAX - 3 is one past SIZE_MAX, so the call must return false
  // rather than wrap to a small length.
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

// Both ends are inclusive. The counter is an int because a byte counter would wrap from 255 to 0
// and never pass a `to` of 0xFF.
std::vector<std::uint8_t> Counting(std::uint8_t from, std::uint8_t to) {
  std::vector<std::uint8_t> v;
  for (int b = from; b <= to; ++b) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

TEST(PadPlainText, CountsUpFromZero) {
  EXPECT_EQ(Pad("", 16), Counting(0, 15));

  // Five bytes of text leave eleven to fill, so the padding runs from 0 to 10.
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

// The buffer has one byte beyond the working length, preset to 0x55, so a zero found there was
// written by StretchKey.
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
  // The run is counted from the end of the key and restarts every 128 bytes: position 258 gives
  // 0xFF - 127 = 0x80, position 259 starts again at 0xFF, and 303 gives 0xFF - 44 = 0xD3.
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
  // The filler stays within 0x80 to 0xFF, so no zero stands before the terminator.
  for (std::size_t p = 0; p < 400; ++p) EXPECT_NE(long_key[p], 0) << p;
}

}  // namespace
}  // namespace velt
