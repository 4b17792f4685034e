// SHA-512's compression on both of its paths (BMI2 where the CPU has it, and
// the portable code) against OpenSSL's SHA512 over whole-block messages.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <vector>

#include "digest/sha512.h"
#include "support/endian.h"
#include "support/test_util.h"

namespace velt {
namespace {

TEST(SHA512Paths, BothCompressionsGiveOpenSSLsDigest) {
  auto rng = velt_test::MakeRng(90);
  for (std::size_t blocks : {1u, 2u, 5u}) {
    for (int i = 0; i < 20; ++i) {
      // A message of whole blocks whose last block is its own padding.
      std::vector<std::uint8_t> message(blocks * kSHA512BlockSize);
      const std::size_t length = message.size() - kSHA512BlockSize;
      for (std::size_t j = 0; j < length; ++j) message[j] = static_cast<std::uint8_t>(rng());
      message[length] = 0x80;
      StoreBE64(message.data() + message.size() - 8, std::uint64_t{length} * 8);
      std::uint8_t expected[64];
      SHA512(message.data(), length, expected);
      for (auto compress : {SHA512Compress, SHA512CompressPortable}) {
        SHA512State state;
        SHA512Start(state);
        compress(state.words, message.data(), blocks);
        std::uint8_t digest[64];
        for (int w = 0; w < 8; ++w) StoreBE64(digest + 8 * w, state.words[w]);
        ASSERT_EQ(velt_test::ToHex(digest, 64), velt_test::ToHex(expected, 64)) << blocks;
      }
    }
  }
}

}  // namespace
}  // namespace velt
