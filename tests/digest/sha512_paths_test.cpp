// SHA-512's compression on each of its paths (the vector schedule and BMI2
// where the CPU has them, and the portable code) against OpenSSL's SHA512, and
// the paths against each other over random messages of lengths around the
// block boundaries.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <vector>

#include "digest/sha512.h"
#include "helpers/paths.h"
#include "helpers/reference.h"
#include "helpers/test_util.h"
#include "support/endian.h"

namespace velt {
namespace {

// The digest of `message` with every block compressed on `path`: the padding
// is laid out here, so that the path sees the padding blocks as well.
std::vector<std::uint8_t> DigestOn(SHA512Path path, const std::vector<std::uint8_t>& message) {
  const std::size_t length = message.size();
  const std::size_t blocks = (length + 17 + kSHA512BlockSize - 1) / kSHA512BlockSize;
  std::vector<std::uint8_t> padded(blocks * kSHA512BlockSize, 0);
  std::copy(message.begin(), message.end(), padded.begin());
  padded[length] = 0x80;
  StoreBE64(padded.data() + padded.size() - 8, std::uint64_t{length} * 8);
  SHA512State state;
  SHA512Init(state);
  SHA512Compress(state, padded.data(), blocks, path);
  std::vector<std::uint8_t> digest(kSHA512DigestSize);
  for (int w = 0; w < 8; ++w) StoreBE64(digest.data() + 8 * w, state.words[w]);
  return digest;
}

TEST(SHA512Paths, EveryPathGivesOpenSSLsDigest) {
  auto rng = velt_test::MakeRng(90);
  const int paths_run = velt_test::ForEachPath<SHA512Path>([&](SHA512Path path) {
    // Lengths on both sides of the one/two padding-block split (111/112) and
    // of whole blocks, up to a run long enough to go through several blocks.
    for (std::size_t length :
         {0u,   1u,   111u, 112u, 127u,  128u,  129u,  239u,  240u,  255u,  256u,
          257u, 383u, 384u, 385u, 1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 5000u}) {
      for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> message(length);
        for (auto& byte : message) byte = static_cast<std::uint8_t>(rng());
        std::uint8_t expected[64];
        SHA512(message.data(), length, expected);
        ASSERT_EQ(velt_test::ToHex(DigestOn(path, message).data(), 64),
                  velt_test::ToHex(expected, 64))
            << "length " << length;
      }
    }
  });
  EXPECT_GE(paths_run, 1);
}

TEST(SHA512Paths, PathsAgreeOnRandomMessages) {
  auto rng = velt_test::MakeRng(91);
  for (int i = 0; i < 300; ++i) {
    // Random lengths, most of them within a few bytes of a block boundary.
    const std::size_t blocks = rng() % 12;
    const std::size_t length =
        i % 3 == 0 ? rng() % 3000 : (blocks * kSHA512BlockSize + rng() % 7 + 125) % 4000;
    std::vector<std::uint8_t> message(length);
    for (auto& byte : message) byte = static_cast<std::uint8_t>(rng());
    const auto reference = DigestOn(SHA512Path::kPortable, message);
    velt_test::ForEachPath<SHA512Path>(
        [&](SHA512Path path) { ASSERT_EQ(DigestOn(path, message), reference) << length; });
    // And the path chosen at run time, through the digest the text interface uses.
    std::vector<std::uint8_t> chosen(kSHA512DigestSize);
    SHA512Digest(message.data(), length, chosen.data());
    ASSERT_EQ(chosen, reference) << length;
  }
}

}  // namespace
}  // namespace velt
