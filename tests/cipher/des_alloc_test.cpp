// DESEncrypt and DESDecrypt when working memory runs out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/alloc_sweep.h"
#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::SweepAllocations;

// Produces valid hex with one ordinary DESEncrypt call, since decryption needs whole blocks as
// input. Encryption and decryption are then passed to SweepAllocations with key and input fixed,
// leaving the output pointer as the only argument.
TEST(DESAllocation, FailuresAreCleanAtEveryPoint) {
  const std::string text = "a text of some length, more than one block";
  std::vector<char> cipher(200);
  ASSERT_EQ(DESEncrypt(text.c_str(), "key", cipher.data()), STATUS_OK);
  const std::string hex = cipher.data();
  SweepAllocations(
      "DESEncrypt", [&](char* out) { return DESEncrypt(text.c_str(), "key", out); }, 200);
  SweepAllocations(
      "DESDecrypt", [&](char* out) { return DESDecrypt(hex.c_str(), "key", out); }, 200);
}

}  // namespace
