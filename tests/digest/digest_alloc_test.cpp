// MD5Encrypt and SHAEncrypt when working memory runs out.
#include <gtest/gtest.h>

#include <string>

#include "helpers/alloc_sweep.h"
#include "velt_crypt.h"

namespace {

using velt_test::SweepAllocations;

// The 300-byte text spans several blocks of either digest (64 bytes for MD5, 128 for SHA-512). The
// sizes 33 and 129 are the 32 and 128 hex digits plus a NUL.
TEST(DigestAllocation, FailuresAreCleanAtEveryPoint) {
  const std::string text(300, 'q');
  SweepAllocations(
      "MD5Encrypt", [&](char* out) { return MD5Encrypt(text.c_str(), out); }, 33);
  SweepAllocations(
      "SHAEncrypt", [&](char* out) { return SHAEncrypt(text.c_str(), out); }, 129);
  SweepAllocations(
      "MD5Encrypt empty", [](char* out) { return MD5Encrypt("", out); }, 33);
  SweepAllocations(
      "SHAEncrypt empty", [](char* out) { return SHAEncrypt("", out); }, 129);
}

}  // namespace
