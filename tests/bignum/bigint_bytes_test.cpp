// The big-endian byte conversions of the LibTomMath glue set and read digits
// directly; they must agree with LibTomMath's own conversions everywhere.
#include <gtest/gtest.h>

#include <vector>

#include "helpers/test_util.h"
#include "bignum/bigint.h"

namespace velt {
namespace {

TEST(BigIntBytes, AgreeWithLibTomMathsOwnConversions) {
  auto rng = velt_test::MakeRng(100);
  for (int i = 0; i < 800; ++i) {
    const std::size_t size = velt_test::RandomLength(rng, 0, 600);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    // Leading zero bytes, and values of every length around the digit size.
    if (i % 3 == 0) {
      for (std::size_t j = 0; j < size && j < velt_test::RandomLength(rng, 0, 20); ++j)
        bytes[j] = 0;
    }
    BigInt ours, theirs;
    ASSERT_EQ(Initialised(ours, theirs), STATUS_OK);
    ASSERT_EQ(ReadBigEndian(ours, bytes.data(), size), STATUS_OK);
    ASSERT_EQ(mp_from_ubin(theirs.get(), bytes.data(), size), MP_OKAY);
    ASSERT_EQ(mp_cmp(ours.get(), theirs.get()), MP_EQ) << i << " size " << size;
    ASSERT_EQ(ours.get()->used, theirs.get()->used) << i;

    // Written back right-aligned into as many bytes and into more.
    for (std::size_t room : {size, size + 7}) {
      std::vector<std::uint8_t> out(room, 0xA5), expected(room, 0);
      ASSERT_EQ(WriteBigEndian(ours, out.data(), room), STATUS_OK);
      const std::size_t length = mp_ubin_size(theirs.get());
      std::size_t written = 0;
      ASSERT_EQ(mp_to_ubin(theirs.get(), expected.data() + (room - length), length, &written),
                MP_OKAY);
      ASSERT_EQ(out, expected) << i << " size " << size << " room " << room;
    }
    // One byte too few for a value whose top byte is not zero.
    const std::size_t length = ByteLength(ours);
    if (length > 0) {
      std::vector<std::uint8_t> small(length - 1);
      EXPECT_EQ(WriteBigEndian(ours, small.data(), small.size()), STATUS_INVALID_VALUE);
    }
  }
}

}  // namespace
}  // namespace velt
