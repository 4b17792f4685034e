// The Base64 codec's SSSE3 code and its portable code against the vectors
// OpenSSL computed (tests/data/base64_*.txt), every text and output flush
// against a no-access page at either end, so that a path that reads past the
// text or writes past its output stops the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "helpers/guarded.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"
#include "helpers/vectors.h"
#include "text/text.h"

namespace velt {
namespace {

using velt_test::Guarded;
using velt_test::GuardedText;
using velt_test::kGuardSides;

std::string Field(const std::string& f) {
  return f == "-" ? std::string() : f;
}

TEST(Base64Paths, EncodeGivesTheRecordedTextOnEveryPath) {
  const auto rows = velt_test::DataRows("base64_encode.txt");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const std::size_t length = std::stoul(row[0]);
    const std::string text = velt_test::VectorBytes(length, std::stoull(row[1]), true);
    const std::string expected = Field(row[2]);
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      for (const auto in_side : kGuardSides) {
        for (const auto out_side : kGuardSides) {
          SCOPED_TRACE(std::string("text ") + GuardSideName(in_side) + ", output " +
                       GuardSideName(out_side));
          GuardedText in(text, in_side);
          Guarded out(expected.size() + 1, out_side);
          ASSERT_EQ(Base64EncodeText(TextOf(in.chars()), out.chars(), path), STATUS_OK);
          ASSERT_EQ(out.str(), expected + '\0') << "length " << length;
        }
      }
    });
  }
}

TEST(Base64Paths, DecodeGivesTheRecordedBytesOnEveryPathAndFindsEveryFault) {
  const auto rows = velt_test::DataRows("base64_decode.txt");
  ASSERT_GT(rows.size(), 100u);
  auto rng = velt_test::MakeRng(81);
  for (const auto& row : rows) {
    const std::string& text = row[0];
    const std::string expected = velt_test::BytesOf(Field(row[1]));
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      for (const auto in_side : kGuardSides) {
        for (const auto out_side : kGuardSides) {
          SCOPED_TRACE(std::string("text ") + GuardSideName(in_side) + ", output " +
                       GuardSideName(out_side));
          GuardedText in(text, in_side);
          Guarded out(expected.size() + 1, out_side);
          ASSERT_EQ(Base64DecodeText(TextOf(in.chars()), out.chars(), path), STATUS_OK) << text;
          ASSERT_EQ(out.str(), expected + '\0') << text;
        }
      }
    });
    // One character outside the alphabet anywhere but the last two places:
    // the output is left as it was.
    std::string bad = text;
    const std::size_t at = velt_test::RandomLength(rng, 0, text.size() - 3);
    const char outside[] = {'-', '_', ' ', '\n', '=', '\x80', '\xFF', '.', ':', '@', '[', '`', '{'};
    bad[at] = outside[rng() % sizeof outside];
    velt_test::ForEachPath<Base64Path>([&](Base64Path path) {
      for (const auto side : kGuardSides) {
        GuardedText in(bad, side);
        Guarded out(expected.size() + 1, side);
        std::memset(out.bytes(), 0x5A, out.size());
        ASSERT_EQ(Base64DecodeText(TextOf(in.chars()), out.chars(), path), STATUS_BAD_CHARACTER)
            << bad << " at " << at;
        ASSERT_EQ(out.str(), std::string(expected.size() + 1, '\x5A'));
      }
    });
  }
}

}  // namespace
}  // namespace velt
