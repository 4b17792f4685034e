// BlowFishEncrypt and BlowFishDecrypt when working memory runs out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/alloc_sweep.h"
#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::SweepAllocations;

// Encrypts a 42-character text once under normal conditions, which yields valid hex for the
// decryption case. Both calls then go to SweepAllocations as callables that take only the output
// pointer, with 200 bytes of room for the 97 that encryption writes.
TEST(BlowFishAllocation, FailuresAreCleanAtEveryPoint) {
  const std::string text = "a text of some length, more than one block";
  std::vector<char> cipher(200);
  ASSERT_EQ(BlowFishEncrypt(text.c_str(), "key", cipher.data()), STATUS_OK);
  const std::string hex = cipher.data();
  SweepAllocations(
      "BlowFishEncrypt", [&](char* out) { return BlowFishEncrypt(text.c_str(), "key", out); }, 200);
  SweepAllocations(
      "BlowFishDecrypt", [&](char* out) { return BlowFishDecrypt(hex.c_str(), "key", out); }, 200);
}

}  // namespace
