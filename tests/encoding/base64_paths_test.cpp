// The Base64 codec's SSSE3 code and its portable code against OpenSSL's
// EVP_EncodeBlock and EVP_DecodeBlock, on random texts of every length class.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "encoding/base64.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "text/text.h"

namespace velt {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::size_t RandomLength(std::mt19937_64& rng, int i) {
  // Mostly around the 12- and 16-character steps, some past the stack's share.
  return i % 10 == 0 ? velt_test::RandomLength(rng, 4000, 7000)
                     : velt_test::RandomLength(rng, 1, 200);
}

TEST(Base64Paths, EncodeMatchesOpenSSL) {
  auto rng = velt_test::MakeRng(80);
  for (int i = 0; i < 600; ++i) {
    const std::string text = velt_test::RandomText(rng, RandomLength(rng, i));
    std::vector<unsigned char> expected(text.size() * 4 / 3 + 8);
    EVP_EncodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      std::vector<char> out(expected.size() + 1, '\x5A');
      ASSERT_EQ(Base64EncodeText(TextOf(text.c_str()), out.data(), path), STATUS_OK);
      ASSERT_STREQ(out.data(), reinterpret_cast<const char*>(expected.data())) << i;
    });
  }
}

TEST(Base64Paths, DecodeMatchesOpenSSLAndFindsEveryFault) {
  auto rng = velt_test::MakeRng(81);
  for (int i = 0; i < 600; ++i) {
    // Random alphabet characters, the spare bits before '=' random too.
    std::string text(4 * ((RandomLength(rng, i) + 3) / 4), 'A');
    for (auto& c : text) c = kAlphabet[rng() % 64];
    const int pads = static_cast<int>(rng() % 3);
    for (int p = 0; p < pads; ++p) text[text.size() - 1 - static_cast<std::size_t>(p)] = '=';
    std::vector<unsigned char> expected(text.size());
    const int n =
        EVP_DecodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    ASSERT_GT(n, 0);
    const std::size_t bytes = static_cast<std::size_t>(n - pads);
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      std::vector<char> out(bytes + 1, '\x5A');
      ASSERT_EQ(Base64DecodeText(TextOf(text.c_str()), out.data(), path), STATUS_OK) << i;
      ASSERT_EQ(std::string(out.data(), bytes),
                std::string(reinterpret_cast<const char*>(expected.data()), bytes))
          << i;
      ASSERT_EQ(out[bytes], '\0');
    });
    // One character outside the alphabet anywhere but the last two places.
    std::string bad = text;
    const std::size_t at = velt_test::RandomLength(rng, 0, text.size() - 3);
    const char outside[] = {'-', '_', ' ', '\n', '=', '\x80', '\xFF', '.', ':', '@', '[', '`', '{'};
    bad[at] = outside[rng() % sizeof outside];
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      std::vector<char> out(bytes + 1, '\x5A');
      ASSERT_EQ(Base64DecodeText(TextOf(bad.c_str()), out.data(), path), STATUS_BAD_CHARACTER)
          << i << " at " << at;
      ASSERT_EQ(out, std::vector<char>(bytes + 1, '\x5A'));
    });
  }
}

}  // namespace
}  // namespace velt
