// Base64Encode and Base64Decode when working memory runs out.
#include <gtest/gtest.h>

#include <string>

#include "helpers/alloc_sweep.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithoutAllocating;
using velt_test::SweepAllocations;

TEST(Base64Allocation, FailuresAreCleanAtEveryPoint) {
  const std::string text = "any carnal pleasure, and then some";
  // The 34 characters encode to 12 groups, 48 characters and a NUL, which fit in 64.
  SweepAllocations(
      "Base64Encode", [&](char* out) { return Base64Encode(text.c_str(), out); }, 64);
  // Sixteen characters with two '=' decode to 10 bytes and a NUL.
  SweepAllocations(
      "Base64Decode", [](char* out) { return Base64Decode("YW55IGNhcm5hbA==", out); }, 64);
}

TEST(Base64Allocation, RejectedTextsAllocateNothing) {
  struct Case {
    const char* text;
    int status;
  };
  // The first two texts, of 3 and 5 characters, fail on length. The others are 4 or 8 long, so
  // they get past that check and fail on a character or a misplaced '='.
  const Case decode[] = {{"QUJ", STATUS_BAD_LENGTH},
                         {"QUJDR", STATUS_BAD_LENGTH},
                         {"QQ=A", STATUS_BAD_CHARACTER},
                         {"QUJD QUJ", STATUS_BAD_CHARACTER},
                         {"QQ==QUJD", STATUS_BAD_CHARACTER}};
  for (const auto& c : decode) {
    EXPECT_EQ(CallWithoutAllocating(
                  c.text, [&](char* out) { return Base64Decode(c.text, out); }, 32),
              c.status)
        << c.text;
  }
  // The encoder refuses an empty text by its length.
  EXPECT_EQ(CallWithoutAllocating(
                "empty", [](char* out) { return Base64Encode("", out); }, 32),
            STATUS_BAD_LENGTH);
}

}  // namespace
