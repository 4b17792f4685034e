// Every AES path (the bitsliced code, the AES instructions, the ARMv8
// extensions) against FIPS 197 and the tests' one-block table code: runs of
// blocks under one key at strides, and a text's blocks under their keys,
// every buffer flush against a no-access page at either end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/aes.h"
#include "helpers/guarded.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "reference/primitives.h"
#include "text/block_text.h"
#include "text/cipher_text.h"
#include "text/text.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

TEST(AESBlocks, EveryPathMeetsFips197) {
  // FIPS 197, Appendix C.1, run as ten copies of the block (past the eight
  // that the hardware path keeps in flight).
  const auto key = FromHex("000102030405060708090A0B0C0D0E0F");
  const auto plain = FromHex("00112233445566778899AABBCCDDEEFF");
  velt_test::ForEachPath<AESPath>([&](AESPath path) {
    std::vector<std::uint8_t> data;
    for (int k = 0; k < 10; ++k) data.insert(data.end(), plain.begin(), plain.end());
    AESEncryptBlocks(key.data(), data.data(), 16, data.data(), 16, 10, path);
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(ToHex(data.data() + 16 * k, 16), "69C4E0D86A7B0430D8CDB78070B4C55A") << k;
    }
    AESDecryptBlocks(key.data(), data.data(), 16, data.data(), 16, 10, path);
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(ToHex(data.data() + 16 * k, 16), ToHex(plain.data(), 16));
  });
}

TEST(AESBlocks, EveryPathMatchesTheOneBlockTableCode) {
  auto rng = velt_test::MakeRng(4);
  velt_test::ForEachPath<AESPath>([&](AESPath path) {
    for (std::size_t count : {1u, 7u, 8u, 9u, 17u, 40u}) {
      for (std::size_t stride : {16u, 48u}) {
        std::uint8_t key[16];
        for (auto& b : key) b = static_cast<std::uint8_t>(rng());
        // The last block ends the buffer (the stride's gap comes before it).
        const std::size_t span = (count - 1) * stride + 16;
        std::vector<std::uint8_t> plain(span);
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        for (const auto side : velt_test::kGuardSides) {
          SCOPED_TRACE(velt_test::GuardSideName(side));
          velt_test::GuardedCopy in(plain.data(), span, side);
          velt_test::Guarded out(count * 16, side), back(span, side);
          AESEncryptBlocks(key, in.bytes(), stride, out.bytes(), 16, count, path);
          for (std::size_t k = 0; k < count; ++k) {
            std::uint8_t expected[16];
            AESEncryptBlock(in.bytes() + k * stride, key, expected);
            ASSERT_EQ(ToHex(out.bytes() + 16 * k, 16), ToHex(expected, 16)) << count << " " << k;
          }
          AESDecryptBlocks(key, out.bytes(), 16, back.bytes(), stride, count, path);
          for (std::size_t k = 0; k < count; ++k) {
            ASSERT_EQ(ToHex(back.bytes() + k * stride, 16), ToHex(in.bytes() + k * stride, 16));
          }
        }
      }
    }
  });
}

// The text of `text` under `key` with a fresh one-block schedule per block.
std::string ReferenceText(const std::string& text, const std::string& key) {
  std::size_t padded = 0;
  PaddedLength(text.size(), 16, padded);
  std::vector<std::uint8_t> blocks(padded);
  PadPlainText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), blocks.data(),
               padded);
  std::string hex;
  for (std::size_t i = 0; i < padded; i += 16) {
    std::uint8_t block_key[16], out[16];
    StretchedBytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), i, 16, block_key);
    AESEncryptBlock(blocks.data() + i, block_key, out);
    hex += ToHex(out, 16);
  }
  return hex;
}

TEST(AESTextPaths, EveryPathGivesAFreshSchedulePerBlock) {
  // Lengths at the boundaries that change how blocks share keys and how the
  // bitsliced code groups them.
  const std::size_t text_lengths[] = {0, 1, 15, 16, 17, 127, 128, 129, 300, 1030, 2100, 4200};
  const std::size_t key_lengths[] = {0, 1, 15, 16, 17, 128, 129, 300, 1100, 5000};
  auto rng = velt_test::MakeRng(61);
  for (std::size_t n : text_lengths) {
    for (std::size_t k : key_lengths) {
      const std::string text = velt_test::RandomText(rng, n);
      const std::string key = velt_test::RandomText(rng, k);
      const std::string expected = ReferenceText(text, key);
      velt_test::ForEachPath<AESPath>([&](AESPath path) {
        for (const auto side : velt_test::kGuardSides) {
          SCOPED_TRACE(velt_test::GuardSideName(side));
          velt_test::GuardedText in(text, side), key_in(key, side), hex(expected, side);
          velt_test::Guarded out(expected.size() + 1, side), back(text.size() + 1, side);
          ASSERT_EQ(AESEncryptText(TextOf(in.chars()), TextOf(key_in.chars()), out.chars(), path),
                    STATUS_OK);
          ASSERT_EQ(out.str(), expected + '\0') << n << " " << k;
          ASSERT_EQ(AESDecryptText(TextOf(hex.chars()), TextOf(key_in.chars()), back.chars(), path),
                    STATUS_OK);
          ASSERT_EQ(std::string(back.chars()), text) << n << " " << k;
        }
      });
      // And the path this CPU picks by itself (under the x86models stage's
      // CPUs without AES-NI, the bitsliced code).
      std::vector<char> out(expected.size() + 1);
      ASSERT_EQ(AESEncryptText(TextOf(text.c_str()), TextOf(key.c_str()), out.data()), STATUS_OK);
      ASSERT_EQ(std::string(out.data()), expected) << n << " " << k;
    }
  }
}

}  // namespace
}  // namespace velt
