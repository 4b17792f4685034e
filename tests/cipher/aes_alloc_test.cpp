// AESEncrypt and AESDecrypt when working memory runs out.
#include <gtest/gtest.h>

#include <string>

#include "helpers/alloc_sweep.h"
#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::SweepAllocations;

// Encrypts once normally to obtain valid hex, then hands encryption and decryption to
// SweepAllocations as callables, so the decryption sweep works on input that is known to be well
// formed.
TEST(AESAllocation, FailuresAreCleanAtEveryPoint) {
  const std::string text = "a text of some length, more than one block";
  // The 42 characters pad to 48 bytes: 96 digits and a NUL.
  std::vector<char> cipher(200);
  ASSERT_EQ(AESEncrypt(text.c_str(), "key", cipher.data()), STATUS_OK);
  const std::string hex = cipher.data();
  SweepAllocations(
      "AESEncrypt", [&](char* out) { return AESEncrypt(text.c_str(), "key", out); }, 200);
  SweepAllocations(
      "AESDecrypt", [&](char* out) { return AESDecrypt(hex.c_str(), "key", out); }, 200);
}

}  // namespace
