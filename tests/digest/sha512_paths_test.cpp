// SHA-512's compression on each of its paths (the vector schedules and BMI2
// where the CPU has them, and the portable code) against the digests OpenSSL
// computed (tests/data/sha512.txt), every message flush against a no-access
// page at either end, and the paths against each other over random messages
// of lengths around the block boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "digest/sha512.h"
#include "helpers/guarded.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "helpers/vectors.h"
#include "reference/primitives.h"
#include "support/endian.h"

namespace velt {
namespace {

// The digest of `message` with every block compressed on `path`: the padding
// is laid out here, so that the path sees the padding blocks as well, in a
// buffer with a no-access page on `side`.
std::string DigestOn(SHA512Path path, const std::string& message,
                     velt_test::GuardSide side = velt_test::GuardSide::kAfter) {
  const std::size_t length = message.size();
  const std::size_t blocks = (length + 17 + kSHA512BlockSize - 1) / kSHA512BlockSize;
  velt_test::Guarded padded(blocks * kSHA512BlockSize, side);
  std::memset(padded.bytes(), 0, padded.size());
  std::memcpy(padded.bytes(), message.data(), length);
  padded.bytes()[length] = 0x80;
  StoreBE64(padded.bytes() + padded.size() - 8, std::uint64_t{length} * 8);
  SHA512State state;
  SHA512Init(state);
  SHA512Compress(state, padded.bytes(), blocks, path);
  std::uint8_t digest[kSHA512DigestSize];
  for (int w = 0; w < 8; ++w) StoreBE64(digest + 8 * w, state.words[w]);
  return velt_test::ToHex(digest, sizeof digest);
}

TEST(SHA512Paths, EveryPathGivesTheRecordedDigest) {
  const auto rows = velt_test::DataRows("sha512.txt");
  ASSERT_GT(rows.size(), 100u);
  const int paths_run = velt_test::ForEachPath<SHA512Path>([&](SHA512Path path) {
    for (const auto& row : rows) {
      const std::string message =
          velt_test::VectorBytes(std::stoul(row[0]), std::stoull(row[1]), false);
      for (const auto side : velt_test::kGuardSides) {
        ASSERT_EQ(DigestOn(path, message, side), row[2])
            << "length " << row[0] << ", " << GuardSideName(side);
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
    std::string message(length, '\0');
    for (auto& byte : message) byte = static_cast<char>(rng());
    const auto reference = DigestOn(SHA512Path::kPortable, message);
    velt_test::ForEachPath<SHA512Path>(
        [&](SHA512Path path) { ASSERT_EQ(DigestOn(path, message), reference) << length; });
    // And the path chosen at run time, through the digest the text interface uses.
    std::uint8_t chosen[kSHA512DigestSize];
    SHA512Digest(reinterpret_cast<const std::uint8_t*>(message.data()), length, chosen);
    ASSERT_EQ(velt_test::ToHex(chosen, sizeof chosen), reference) << length;
  }
}

}  // namespace
}  // namespace velt
