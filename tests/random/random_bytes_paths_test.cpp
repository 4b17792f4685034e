// The random generator on every AES path: the known answer, and every path
// as the portable one over random seeds, clocks and lengths, the output flush
// against a no-access page at either end.
#include <gtest/gtest.h>

#include <string>

#include "helpers/guarded.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "random/random_bytes.h"

namespace velt {
namespace {

std::string Draw(const std::string& seed, std::uint32_t n, const UtcTime& time, AESPath path,
                 velt_test::GuardSide side) {
  velt_test::GuardedText seed_in(seed, side);
  velt_test::Guarded out(n, side);
  EXPECT_EQ(RandomBytesAt(seed_in.chars(), n, time, out.bytes(), path), STATUS_OK);
  return velt_test::ToHex(out.bytes(), n);
}

TEST(RandomBytesPaths, EveryPathGivesTheKnownAnswerAndThePortableBytes) {
  const UtcTime july2008{2008, 7, 12, 10, 5, 3, 45};
  auto rng = velt_test::MakeRng(52);
  velt_test::ForEachPath<AESPath>([&](AESPath path) {
    for (const auto side : velt_test::kGuardSides) {
      SCOPED_TRACE(velt_test::GuardSideName(side));
      EXPECT_EQ(Draw("abc", 20, july2008, path, side), "857F4D1E81A8BBA01FFB72FC470A27D523F5FD30");
      for (int round = 0; round < 40; ++round) {
        const std::string seed = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 200));
        const auto n = static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1, 600));
        const UtcTime time{static_cast<std::uint32_t>(velt_test::RandomLength(rng, 1970, 9999)),
                           1,
                           2,
                           3,
                           4,
                           5,
                           static_cast<std::uint32_t>(round)};
        ASSERT_EQ(Draw(seed, n, time, path, side),
                  Draw(seed, n, time, AESPath::kPortable, velt_test::GuardSide::kAfter))
            << round;
      }
    }
  });
}

}  // namespace
}  // namespace velt
