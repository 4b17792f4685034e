// SHA-256's compression on each of its paths (the processor's SHA
// instructions where the CPU has them) against the portable code, from random
// chaining words over random blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "digest/sha256.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"

namespace velt {
namespace {

TEST(SHA256Paths, EveryPathMatchesThePortableCompression) {
  auto rng = velt_test::MakeRng(110);
  velt_test::ForEachPath<SHA256Path>([&](SHA256Path path) {
    for (int i = 0; i < 2000; ++i) {
      SHA256State a{}, b{};
      for (auto& w : a.chaining) w = static_cast<std::uint32_t>(rng());
      std::memcpy(b.chaining, a.chaining, sizeof a.chaining);
      std::uint8_t block[64];
      for (auto& x : block) x = static_cast<std::uint8_t>(rng());
      SHA256Compress(a, block, path);
      SHA256Compress(b, block, SHA256Path::kPortable);
      ASSERT_EQ(velt_test::ToHex(a.chaining, sizeof a.chaining),
                velt_test::ToHex(b.chaining, sizeof b.chaining))
          << i;
    }
  });
}

}  // namespace
}  // namespace velt
