// SHA-256's compression through the processor's SHA instructions and through
// the portable code, from random chaining words over random blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "digest/sha256.h"
#include "support/test_util.h"

namespace velt {
namespace {

TEST(SHA256Paths, HardwareAndPortableCompressionsAgree) {
  if (!SHA256HardwareAvailable()) GTEST_SKIP() << "no SHA instructions on this CPU";
  auto rng = velt_test::MakeRng(110);
  for (int i = 0; i < 2000; ++i) {
    SHA256State a{}, b{};
    for (auto& w : a.chaining) w = static_cast<std::uint32_t>(rng());
    std::memcpy(b.chaining, a.chaining, sizeof a.chaining);
    std::uint8_t block[64];
    for (auto& x : block) x = static_cast<std::uint8_t>(rng());
    SHA256Compress(a, block);
    SHA256CompressPortable(b, block);
    ASSERT_EQ(velt_test::ToHex(a.chaining, sizeof a.chaining),
              velt_test::ToHex(b.chaining, sizeof b.chaining))
        << i;
  }
}

}  // namespace
}  // namespace velt
