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

// The SSSE3 pieces on their own, every buffer exactly as long as the
// contract allows and flush against a no-access page: the encoder's 16-byte
// reads stay inside the text, the decoder's 16-byte writes inside the bytes
// that the text decodes to (the text functions give them copies of their
// own, where a page after the caller's buffers would see nothing).
TEST(Base64Paths, VectorPiecesStayInsideTheirBuffers) {
#if VELT_X86
  if (!Available(Base64Path::kSsse3)) GTEST_SKIP() << "no SSSE3";
  auto rng = velt_test::MakeRng(82);
  for (std::size_t length = 1; length <= 200; ++length) {
    const std::string text = velt_test::RandomText(rng, length);
    for (const auto side : kGuardSides) {
      velt_test::GuardedCopy in(text.data(), length, side);
      Guarded out(4 * ((length + 2) / 3), side);
      const std::size_t done = Base64Ssse3Encode(in.bytes(), length, out.chars());
      EXPECT_EQ(done % 12, 0u) << length;
    }
  }
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t length = 8; length <= 260; length += 4) {
    std::string chars(length, 'A');
    for (auto& c : chars) c = kAlphabet[rng() % 64];
    for (const auto side : kGuardSides) {
      velt_test::GuardedCopy in(chars.data(), length - 4, side);
      // The fewest bytes a text of `length` characters decodes to, and its NUL.
      Guarded out(3 * (length - 4) / 4 + 2, side);
      const std::size_t done = Base64Ssse3Decode(in.bytes(), length - 4, out.bytes());
      EXPECT_EQ(done % 16, 0u) << length;
    }
  }
#else
  GTEST_SKIP() << "no SSSE3 code in this build";
#endif
}

}  // namespace
}  // namespace velt
