// The hexadecimal codec's SSE2 code and its portable code against the
// one-byte rule, every buffer flush against a no-access page at either end,
// so that a path that reads or writes past a buffer stops the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/guarded.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "text/hex.h"

namespace velt {
namespace {

std::string LowFirst(const std::vector<std::uint8_t>& bytes) {
  std::string digits;
  for (auto b : bytes) {
    digits.push_back("0123456789ABCDEF"[b & 15]);
    digits.push_back("0123456789ABCDEF"[b >> 4]);
  }
  return digits;
}

TEST(HexCodec, WholeRunsAndTailsAgreeWithTheOneByteRule) {
  // Lengths around the 16 bytes that the codec takes at once, every
  // character value, both nibble orders, every path.
  auto rng = velt_test::MakeRng(5);
  velt_test::ForEachPath<HexPath>([&](HexPath path) {
    for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 256u}) {
      std::vector<std::uint8_t> bytes(n);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
      for (const auto side : velt_test::kGuardSides) {
        SCOPED_TRACE(velt_test::GuardSideName(side));
        velt_test::GuardedCopy in(bytes.data(), n, side);
        velt_test::Guarded high(2 * n, side), low(2 * n, side);
        HexDigits<NibbleOrder::kHighFirst>(in.bytes(), n, high.chars(), path);
        HexDigits<NibbleOrder::kLowFirst>(in.bytes(), n, low.chars(), path);
        EXPECT_EQ(high.str(), velt_test::ToHex(bytes.data(), n)) << n;
        EXPECT_EQ(low.str(), LowFirst(bytes)) << n;
      }

      std::string text(2 * n, '\0');
      for (auto& c : text) c = static_cast<char>(1 + rng() % 255);
      for (const auto side : velt_test::kGuardSides) {
        SCOPED_TRACE(velt_test::GuardSideName(side));
        velt_test::GuardedCopy in(text.data(), 2 * n, side);
        velt_test::Guarded got_high(n, side), got_low(n, side);
        HexBytes<NibbleOrder::kHighFirst>(in.chars(), n, got_high.bytes(), path);
        HexBytes<NibbleOrder::kLowFirst>(in.chars(), n, got_low.bytes(), path);
        for (std::size_t j = 0; j < n; ++j) {
          const auto first = HexNibble(static_cast<std::uint8_t>(text[2 * j]));
          const auto second = HexNibble(static_cast<std::uint8_t>(text[2 * j + 1]));
          ASSERT_EQ(got_high.bytes()[j], (first << 4) | second) << n << " " << j;
          ASSERT_EQ(got_low.bytes()[j], (second << 4) | first) << n << " " << j;
        }
      }
    }
  });
}

}  // namespace
}  // namespace velt
