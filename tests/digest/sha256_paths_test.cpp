// SHA-256's compression on each of its paths (the processor's SHA
// instructions where the CPU has them) against the portable code, from random
// chaining words over random blocks, each block flush against a no-access
// page at either end.
#include <gtest/gtest.h>

#include <cstring>

#include "digest/sha256.h"
#include "helpers/guarded.h"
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
      std::uint8_t bytes[64];
      for (auto& x : bytes) x = static_cast<std::uint8_t>(rng());
      velt_test::GuardedCopy block(bytes, sizeof bytes, velt_test::kGuardSides[i % 2]);
      SHA256Compress(a, block.bytes(), path);
      SHA256Compress(b, bytes, SHA256Path::kPortable);
      ASSERT_EQ(velt_test::ToHex(a.chaining, sizeof a.chaining),
                velt_test::ToHex(b.chaining, sizeof b.chaining))
          << i;
    }
  });
}

}  // namespace
}  // namespace velt
