// The internal SHA-256: published digests, OpenSSL on random inputs, and
// feeding in arbitrary pieces.
#include "digest/sha256.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "reference/primitives.h"

namespace {

using velt_test::MakeRng;
using velt_test::RandomText;
using velt_test::ToHex;

// One-shot digest as upper-case hex. The length is narrowed to 32 bits, so the data must stay
// below 4 GiB.
std::string Hash(const std::string& data) {
  std::uint8_t digest[32];
  velt::SHA256Hash(reinterpret_cast<const std::uint8_t*>(data.data()),
                   static_cast<std::uint32_t>(data.size()), digest);
  return ToHex(digest, 32);
}

std::string OpenSSLHash(const std::string& data) {
  std::uint8_t digest[32];
  SHA256(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), digest);
  return ToHex(digest, 32);
}

TEST(SHA256, PublishedDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The digests are in upper case because they are compared as text with what ToHex writes.
  const Case cases[] = {
      // FIPS 180-2, Appendix B.1, B.2 and B.3; the empty message.
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'),
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hash(c.message), c.digest) << c.message.size();
}

// Every length from 0 to 1000 covers the padding boundaries (55, 56, 63, 64,
// 119, ...) on both sides.
TEST(SHA256, MatchesOpenSSLForEveryLengthUpTo1000) {
  auto rng = MakeRng(256);
  for (std::size_t length = 0; length <= 1000; ++length) {
    const std::string data = RandomText(rng, length);
    ASSERT_EQ(Hash(data), OpenSSLHash(data)) << "length " << length;
  }
}

TEST(SHA256, AnySplitOfTheInputGivesTheSameDigest) {
  auto rng = MakeRng(257);
  // An empty feed, a lone byte, one byte either side of a 64-byte block, and one and two whole
  // blocks.
  const std::size_t pieces[] = {0, 1, 63, 64, 65, 128};
  for (int round = 0; round < 200; ++round) {
    const std::string data = RandomText(rng, velt_test::RandomLength(rng, 0, 1500));
    velt::SHA256State state;
    velt::SHA256Init(state);
    std::size_t at = 0;
    // A zero piece leaves `at` where it is, and the loop just draws again. Empty data skips the
    // loop, so Done then directly follows Init.
    while (at < data.size()) {
      std::size_t piece = pieces[velt_test::RandomLength(rng, 0, 5)];
      piece = std::min(piece, data.size() - at);
      velt::SHA256Process(state, reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                          static_cast<std::uint32_t>(piece));
      at += piece;
    }
    std::uint8_t digest[32];
    velt::SHA256Done(state, digest);
    ASSERT_EQ(ToHex(digest, 32), OpenSSLHash(data)) << "round " << round;
  }
}

// Whole blocks fed at a block boundary are compressed in place: the state's
// block buffer is not used for them.
TEST(SHA256, WholeBlocksAreCompressedWithoutCopying) {
  const std::string data(128 + 3, 'x');
  velt::SHA256State state;
  velt::SHA256Init(state);
  // The marker goes in after Init, so nothing Init does to the buffer can disturb it.
  std::memset(state.buffer, 0xAA, sizeof state.buffer);
  velt::SHA256Process(state, reinterpret_cast<const std::uint8_t*>(data.data()), 131);
  // Only compressed blocks are counted here: 2 * 64 * 8 = 1024 bits, not the 1048 bits of all 131
  // bytes. The 3 bytes left over show up in `fill`.
  EXPECT_EQ(state.bit_count, 1024u);
  EXPECT_EQ(state.fill, 3u);
  // 'x' is 0x78. The tail overwrites the first three marker bytes and the next two keep 0xAA; a
  // whole block copied through the buffer would have left 0x78 there too.
  EXPECT_EQ(ToHex(state.buffer, 5), "787878AAAA");
}

}  // namespace
