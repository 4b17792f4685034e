// AESEncrypt and AESDecrypt when working memory runs out.
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_hook.h"
#include "support/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::ArmAllocator;
using velt_test::DisarmAllocator;

// Fails the 1st, 2nd, ... allocation of `call` until it succeeds; every
// failed run must give STATUS_NO_MEMORY, touch nothing and leak nothing.
void Sweep(const char* name, const std::function<int(char*)>& call, std::size_t capacity) {
  std::vector<char> expected(capacity + 16, '\x5A');
  ASSERT_EQ(call(expected.data()), STATUS_OK);
  for (std::size_t n = 1;; ++n) {
    ASSERT_LT(n, 1000u) << name;
    std::vector<char> out(capacity + 16, '\x5A');
    ArmAllocator(n);
    const int status = call(out.data());
    const auto report = DisarmAllocator();
    EXPECT_EQ(report.leaked, 0u) << name << " failing allocation " << n;
    EXPECT_EQ(report.unwiped, 0u) << name << " failing allocation " << n;
    if (report.failed == 0) {
      EXPECT_EQ(status, STATUS_OK) << name;
      EXPECT_EQ(out, expected) << name;
      break;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY) << name << " failing allocation " << n;
    EXPECT_EQ(out, std::vector<char>(capacity + 16, '\x5A')) << name << " failing allocation " << n;
  }
}

TEST(AESAllocation, FailuresAreCleanAtEveryPoint) {
  const std::string text = "a text of some length, more than one block";
  std::vector<char> cipher(200);
  ASSERT_EQ(AESEncrypt(text.c_str(), "key", cipher.data()), STATUS_OK);
  const std::string hex = cipher.data();
  Sweep(
      "AESEncrypt", [&](char* out) { return AESEncrypt(text.c_str(), "key", out); }, 200);
  Sweep(
      "AESDecrypt", [&](char* out) { return AESDecrypt(hex.c_str(), "key", out); }, 200);
}

}  // namespace
