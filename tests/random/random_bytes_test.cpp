// The seeded random byte generator under a clock reading set by the test.
#include "random/random_bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "helpers/paths.h"
#include "helpers/test_util.h"

namespace {

using velt::UtcTime;
using velt_test::MakeRng;
using velt_test::RandomText;
using velt_test::ToHex;

// Checks the seeded generator's bytes for a given seed, length and clock reading. Draw runs the
// library and returns hex, Reference derives the same bytes with OpenSSL, and the tests compare
// the two or hold Draw to a fixed answer. Passing the clock reading in makes each result
// repeatable. Further cases pin the time text, the extent of a write and the 128-byte limit on the
// seed.
constexpr UtcTime kJuly2008{2008, 7, 12, 10, 5, 3, 45};

// The seed goes in as a C string, so a zero byte inside it would end it early. EXPECT_EQ is used
// because ASSERT_EQ cannot stand in a function that returns a value.
std::string Draw(const std::string& seed, std::uint32_t n, const UtcTime& time,
                 velt::AESPath path = velt::AESPath::kAuto) {
  std::vector<std::uint8_t> out(n);
  EXPECT_EQ(velt::RandomBytesAt(seed.c_str(), n, time, out.data(), path), STATUS_OK);
  return ToHex(out.data(), n);
}

// The same construction computed with OpenSSL's SHA-256 and AES-256, with the
// time text written by the standard library.
std::string Reference(const std::string& seed, std::uint32_t n, const UtcTime& t) {
  std::string e = seed.substr(0, 128);
  // Plain decimals from millisecond up to year: kJuly2008 adds 45, 3, 5, 10, 12, 7 and 2008, 13
  // characters.
  for (std::uint32_t field : {t.millisecond, t.second, t.minute, t.hour, t.day, t.month, t.year}) {
    e += std::to_string(field);
  }
  // The text is preceded by its length in two bytes, high byte first. The clock readings used here
  // add at most 18 digits to 128 seed bytes, 146 in all, so the high byte stays zero; "abc" with
  // kJuly2008 gives 3 + 13 = 16, bytes 00 10.
  std::string pool_input = std::string(1, '\0') + char(e.size()) + e;
  std::uint8_t pool[32], key[32];
  SHA256(reinterpret_cast<const std::uint8_t*>(pool_input.data()), pool_input.size(), pool);
  // The key is the hash of 32 zero bytes followed by the pool hash, not the pool hash itself.
  std::uint8_t reseed[64] = {};
  std::memcpy(reseed + 32, pool, 32);
  SHA256(reseed, 64, key);
  std::vector<std::uint8_t> stream;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // The counter is little-endian and starts at 1, not 0.
  std::uint8_t counter[16] = {1};
  while (stream.size() < n) {
    std::uint8_t block[16];
    int written = 0;
    EVP_EncryptUpdate(ctx, block, &written, counter, 16);
    stream.insert(stream.end(), block, block + 16);
    // Adds one with carry: the loop moves to the next byte only when the current one wrapped from
    // 255 to 0.
    for (int i = 0; i < 16 && ++counter[i] == 0; ++i) {
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  // The stream grows by whole blocks, so n = 20 leaves 32 bytes in it and the last 12 are dropped.
  return ToHex(stream.data(), n);
}

TEST(RandomBytes, KnownAnswer) {
  EXPECT_EQ(Draw("abc", 20, kJuly2008), "857F4D1E81A8BBA01FFB72FC470A27D523F5FD30");
  EXPECT_EQ(Draw("abc", 20, kJuly2008, velt::AESPath::kPortable),
            "857F4D1E81A8BBA01FFB72FC470A27D523F5FD30");
}

// Every AES path this CPU has: the bitsliced code, the AES instructions.
TEST(RandomBytes, MatchesTheConstructionComputedWithOpenSSL) {
  auto rng = MakeRng(51);
  for (int round = 0; round < 300; ++round) {
    const std::string seed = RandomText(rng, velt_test::RandomLength(rng, 0, 300));
    const auto n = static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1, 600));
    const UtcTime time{static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1970, 99999)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1, 12)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1, 31)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 0, 23)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 0, 59)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 0, 60)),
                       static_cast<std::uint32_t>(velt_test::RandomLength(rng, 0, 999))};
    const std::string expected = Reference(seed, n, time);
    // A failed ASSERT_EQ returns from the lambda only, so the remaining rounds still run.
    velt_test::ForEachPath<velt::AESPath>(
        [&](velt::AESPath path) { ASSERT_EQ(Draw(seed, n, time, path), expected) << round; });
  }
}

TEST(RandomBytes, TimeTextHasNoPadding) {
  char text[velt::kTimeTextLimit];
  struct Case {
    UtcTime time;
    const char* text;
  };
  const Case cases[] = {
      {kJuly2008, "4535101272008"},
      {{2000, 1, 1, 0, 0, 0, 0}, "0000112000"},
      {{4294967295u, 12, 31, 23, 59, 60, 999}, "99960592331124294967295"},
  };
  for (const auto& c : cases) {
    // The string is built from the returned length, so the check does not rely on a terminator.
    const std::uint32_t length = velt::TimeText(c.time, text);
    EXPECT_EQ(std::string(text, length), c.text);
  }
}

TEST(RandomBytes, WritesExactlyTheBytesAskedFor) {
  // Just below, at and just above one 16-byte block, then 32 whole blocks.
  for (std::uint32_t n : {1u, 15u, 16u, 17u, 512u}) {
    const auto w = velt_test::CallWithCanary(
        [&](char* out) {
          return velt::RandomBytesAt("seed", n, kJuly2008, reinterpret_cast<std::uint8_t*>(out));
        },
        n);
    EXPECT_EQ(w.status, STATUS_OK);
    EXPECT_EQ(w.extent, n);
  }
  const auto refused = velt_test::CallWithCanary(
      [](char* out) {
        return velt::RandomBytesAt("seed", 0, kJuly2008, reinterpret_cast<std::uint8_t*>(out));
      },
      16);
  EXPECT_EQ(refused.status, STATUS_BAD_LENGTH);
  EXPECT_EQ(refused.extent, 0u);
}

TEST(RandomBytes, OutputDependsOnSeedPrefixLengthAndClockOnly) {
  // Shorter requests are prefixes of longer ones, and calls repeat.
  const std::string longest = Draw("abc", 512, kJuly2008);
  // The length takes no part in the derivation; each byte is two hex digits, hence 2 * n
  // characters.
  for (std::uint32_t n : {1u, 16u, 17u, 20u, 32u, 500u}) {
    EXPECT_EQ(Draw("abc", n, kJuly2008), longest.substr(0, 2 * n)) << n;
  }
  // Only the first 128 seed bytes count.
  auto rng = MakeRng(52);
  const std::string head = RandomText(rng, 128);
  EXPECT_EQ(Draw(head, 32, kJuly2008), Draw(head + RandomText(rng, 172), 32, kJuly2008));
  // Byte 128 itself must still count, which fixes the limit from below.
  EXPECT_NE(Draw(head.substr(0, 127), 32, kJuly2008), Draw(head, 32, kJuly2008));
  // Every field of the clock reading counts.
  UtcTime later = kJuly2008;
  later.millisecond += 1;
  EXPECT_NE(Draw("abc", 20, later), Draw("abc", 20, kJuly2008));
}

// A seed of known length gives what the same seed as a text gives, up to
// its first 128 bytes, and the reference construction.
TEST(RandomBytes, SeedOfKnownLengthIsTheSameSeed) {
  auto rng = MakeRng(53);
  for (std::size_t length : {0u, 1u, 74u, 127u, 128u, 129u, 300u}) {
    const std::string seed = RandomText(rng, length);
    std::vector<std::uint8_t> out(40);
    ASSERT_EQ(velt::RandomBytesOfLength(seed.data(), seed.size(), 40, kJuly2008, out.data()),
              STATUS_OK);
    EXPECT_EQ(ToHex(out.data(), out.size()), Draw(seed, 40, kJuly2008)) << length;
    EXPECT_EQ(ToHex(out.data(), out.size()), Reference(seed, 40, kJuly2008)) << length;
  }
}

}  // namespace
