// The RSA text interface's internal rules: which moduli the exponentiation
// takes, and a failing system random source.
#include "rsa/rsa_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "robustness/rsa_fixture_keys.h"
#include "rsa/rsa_key.h"

namespace {

using velt_test::FromHex;

TEST(RSAExponentiation, WhichModuliAreTaken) {
  struct Case {
    const char* hex;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {"00", false, "zero"},
      {"00000000", false, "zero, several bytes"},
      {"01", true, "odd"},
      {"C0000000000000000000000000000001", true, "odd"},
      {"02", true, "even, below 2^28"},
      {"0000000002", true, "even, below 2^28, leading zero bytes"},
      {"0FFFFFFE", true, "even, below 2^28"},
      {"10000000", true, "2^28: bits from 28 up all ones"},
      {"20000000", false, "2^29"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE", true, "bits from 28 up all ones"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFF0000000", true, "bits from 28 up all ones"},
      // 28-bit pieces from the least significant end; bit 28 is clear in
      // each of these, so only the count of all-ones pieces decides.
      {"FFFFFFFFFFFFFFFFFFFFFFFFE0000000", true, "2 of 5 pieces all ones"},
      {"80000000001FFFFFFFFFFFFFF1234566", true, "2 of 5 pieces all ones"},
      {"80000000001FFFFFFEFFFFFFF1234566", false, "1 of 5 pieces all ones"},
      {"2FFFFFFFFFFFFFF0000002", true, "2 of 4 pieces all ones, the top one partial"},
      {"02FFFFFFF0000002", true, "1 of 3 pieces all ones"},
      {"02FFFFFFE0000002", false, "no piece all ones"},
      {"80000000000000000000000000000000", false, "top bit alone"},
      {"9A3C6E8F0B2D4F61839BA5C7E9F0A2B4", false, "even, no special form"},
      {"FFFF00000000000000FFFFFFF0000002", false,
       "1 of 5 pieces all ones; bits 28 up to 32 ones, not all of them"},
  };
  for (const auto& c : cases) {
    const auto bytes = FromHex(c.hex);
    EXPECT_EQ(velt::ExponentiationAcceptsModulus(bytes.data(), bytes.size()), c.accepted)
        << c.hex << ": " << c.why;
  }
}

bool NoRandom(std::uint8_t*, std::size_t) noexcept {
  return false;
}

TEST(RSAText, FailingRandomSourceWritesNothing) {
  std::vector<char> n(40), d(40);
  ASSERT_EQ(velt::RSAMakeKey(0, velt::SystemRandom, n.data(), d.data()), STATUS_OK);
  std::vector<char> out(200, 'Z');
  EXPECT_EQ(velt::RSAEncryptText("abc", n.data(), NoRandom, out.data()), STATUS_INVALID_VALUE);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(200, 'Z'));
  // The empty text has no block and draws nothing.
  EXPECT_EQ(velt::RSAEncryptText("", n.data(), NoRandom, out.data()), STATUS_OK);
  EXPECT_EQ(out[0], '\0');
}

// A source that repeats itself after each Rewind(); it fails from call
// number `fail_from` (counted from 1) when that is set.
std::atomic<std::uint64_t> g_drawn{0};
std::atomic<int> g_calls{0};
std::atomic<int> g_fail_from{0};
void Rewind(int fail_from = 0) {
  g_drawn = 0;
  g_calls = 0;
  g_fail_from = fail_from;
}
bool ReplayedRandom(std::uint8_t* out, std::size_t size) noexcept {
  const int call = ++g_calls;
  if (g_fail_from != 0 && call >= g_fail_from) return false;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t x = g_drawn++ * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    out[i] = static_cast<std::uint8_t>(x * 0xBF58476D1CE4E5B9ull >> 56);
  }
  return true;
}

std::string Encrypt(const std::string& text, const char* modulus, velt::LanePath path) {
  std::vector<char> out(RSAEncryptSize(text.size(), std::strlen(modulus)));
  Rewind();
  EXPECT_EQ(velt::RSAEncryptText(text.c_str(), modulus, ReplayedRandom, out.data(), path),
            STATUS_OK);
  return out.data();
}

// A batch with a damaged block and a block above the modulus fails with the
// status of whichever comes first, on every path, and writes nothing.
TEST(RSAText, TheFirstFailingBlockOfABatchDecidesTheStatus) {
  const velt_test::FixtureKey& key = velt_test::kKey1024;
  const std::size_t m = std::strlen(key.modulus);
  auto rng = velt_test::MakeRng(20);
  const std::string text = velt_test::RandomText(rng, 11 * (m / 4 - 2) + 5);  // 12 blocks
  const std::string cipher = Encrypt(text, key.modulus, velt::LanePath::kAuto);
  struct Case {
    std::size_t damaged, above;
    CryptStatus expected;
  };
  const Case cases[] = {
      {3, 9, STATUS_INVALID_VALUE},   {5, 2, STATUS_OUT_OF_RANGE},  // in different batches
      {1, 6, STATUS_INVALID_VALUE},   {7, 4, STATUS_OUT_OF_RANGE},  // in one batch
      {11, 12, STATUS_INVALID_VALUE},                               // the last block, alone
  };
  for (const Case& c : cases) {
    std::string bad = cipher;
    bad[c.damaged * m + m / 2] = bad[c.damaged * m + m / 2] == '0' ? '1' : '0';
    if (c.above < 12) bad.replace(c.above * m, m, std::string(m, 'F'));
    velt_test::ForEachPath<velt::LanePath>([&](velt::LanePath path) {
      std::vector<char> out(bad.size(), 'Z');
      const std::vector<char> before = out;
      EXPECT_EQ(velt::RSADecryptText(bad.c_str(), key.modulus, key.exponent, out.data(), path),
                c.expected)
          << c.damaged << " " << c.above;
      EXPECT_EQ(out, before);
    });
  }
}

// A random source that fails after its first draw (32 blocks) leaves the
// output as it was, with the source's status, on every path.
TEST(RSAText, SourceFailingOnALaterDrawWritesNothing) {
  const char* n = velt_test::kKey128.modulus;
  const std::size_t a = std::strlen(n) / 4 - 2;
  const std::string text(40 * a, 'q');
  velt_test::ForEachPath<velt::LanePath>([&](velt::LanePath path) {
    for (const int fail_from : {1, 2}) {
      std::vector<char> out(RSAEncryptSize(text.size(), std::strlen(n)) + 8, 'Z');
      const std::vector<char> before = out;
      Rewind(fail_from);
      EXPECT_EQ(velt::RSAEncryptText(text.c_str(), n, ReplayedRandom, out.data(), path),
                STATUS_INVALID_VALUE);
      EXPECT_EQ(g_calls, fail_from);
      EXPECT_EQ(out, before);
    }
  });
}

}  // namespace
