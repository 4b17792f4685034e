// Working memory of the block-cipher texts: small texts take none from the
// heap, large ones take it through the seam and fail cleanly at every point.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/alloc_sweep.h"
#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::SweepAllocations;

using TextFunction = CryptStatus (*)(const char*, const char*, char*);

struct Cipher {
  const char* name;
  TextFunction encrypt;
  TextFunction decrypt;
  std::size_t block;
};

const Cipher kCiphers[] = {
    {"AES", AESEncrypt, AESDecrypt, 16},
    {"DES", DESEncrypt, DESDecrypt, 8},
    {"BlowFish", BlowFishEncrypt, BlowFishDecrypt, 8},
};

std::string Encrypted(const Cipher& c, const std::string& text, const std::string& key) {
  std::vector<char> out(2 * text.size() + 2 * c.block + 1);
  EXPECT_EQ(c.encrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

// Runs `call` with every allocation failing: it must make none and still
// succeed with the output of an unobserved call.
void ExpectNoAllocation(const char* name, const std::function<int(char*)>& call,
                        std::size_t capacity) {
  std::vector<char> expected(capacity, '\x5A'), out(capacity, '\x5A');
  ASSERT_EQ(call(expected.data()), STATUS_OK) << name;
  velt_test::ArmAllocator(1, true);
  const int status = call(out.data());
  const auto report = velt_test::DisarmAllocator();
  EXPECT_EQ(report.allocations, 0u) << name;
  EXPECT_EQ(status, STATUS_OK) << name;
  EXPECT_EQ(out, expected) << name;
}

TEST(CipherWorkingMemory, SmallTextsTakeNothingFromTheHeap) {
  auto rng = velt_test::MakeRng(70);
  for (const auto& c : kCiphers) {
    for (std::size_t n : {0u, 16u, 1000u}) {
      const std::string text = velt_test::RandomText(rng, n);
      const std::string key = velt_test::RandomText(rng, 20);
      const std::string cipher = Encrypted(c, text, key);
      const std::size_t capacity = cipher.size() + 1;
      ExpectNoAllocation(
          c.name, [&](char* out) { return c.encrypt(text.c_str(), key.c_str(), out); }, capacity);
      ExpectNoAllocation(
          c.name, [&](char* out) { return c.decrypt(cipher.c_str(), key.c_str(), out); }, capacity);
    }
  }
}

TEST(CipherWorkingMemory, LargeTextsFailCleanlyAtEveryAllocation) {
  auto rng = velt_test::MakeRng(71);
  for (const auto& c : kCiphers) {
    // Past the stack's share on both sides, with a key longer than the text
    // for one case.
    for (std::size_t key_length : {20u, 9000u}) {
      const std::string text = velt_test::RandomText(rng, 5000);
      const std::string key = velt_test::RandomText(rng, key_length);
      const std::string cipher = Encrypted(c, text, key);
      SweepAllocations(
          c.name, [&](char* out) { return c.encrypt(text.c_str(), key.c_str(), out); },
          cipher.size() + 1);
      SweepAllocations(
          c.name, [&](char* out) { return c.decrypt(cipher.c_str(), key.c_str(), out); },
          cipher.size() + 1);
    }
  }
}

}  // namespace
