// RSAMakeKey, RSAEncrypt and RSADecrypt when working memory runs out: the
// test allocator fails the n-th allocation (the library's and LibTomMath's
// alike) and every run must either succeed or report STATUS_NO_MEMORY, touch
// no output, leak nothing and release no block unwiped (LibTomMath's own
// temporaries included: its allocations go through the library's wiping seam).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/alloc_hook.h"
#include "velt_crypt.h"

namespace {

using velt_test::ArmAllocator;
using velt_test::DisarmAllocator;

struct Outcome {
  bool completed = false;  // no allocation was failed: the run reached its end
  int status = 0;
};

// One run with the n-th allocation failing; checks what must hold either way.
// `outputs` are the caller's buffers, canary-filled, restored on failure.
Outcome RunFailing(std::size_t n, const std::function<int()>& call,
                   const std::vector<std::vector<char>*>& outputs, const char* name) {
  std::vector<std::vector<char>> before;
  for (auto* out : outputs) {
    std::fill(out->begin(), out->end(), '\x5A');
    before.push_back(*out);
  }
  ArmAllocator(n);
  const int status = call();
  const auto report = DisarmAllocator();
  EXPECT_EQ(report.leaked, 0u) << name << " failing allocation " << n;
  EXPECT_EQ(report.unwiped, 0u) << name << " failing allocation " << n;
  if (report.failed == 0) return {true, status};
  EXPECT_EQ(status, STATUS_NO_MEMORY) << name << " failing allocation " << n;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(*outputs[i], before[i]) << name << " failing allocation " << n << ": output touched";
  }
  return {false, status};
}

TEST(RSAAllocation, FailuresAreCleanAtEveryPoint) {
  std::vector<char> n(40), d(40);
  ASSERT_EQ(RSAMakeKey(0, n.data(), d.data()), STATUS_OK);
  const std::string modulus = n.data(), exponent = d.data();
  const std::string text = "four blocks of six bytes or less";
  std::vector<char> cipher(200), plain(200);
  ASSERT_EQ(RSAEncrypt(text.c_str(), modulus.c_str(), cipher.data()), STATUS_OK);
  const std::string hex = cipher.data();

  bool finished = false;
  for (std::size_t i = 1; !finished; ++i) {
    ASSERT_LT(i, 5000u);
    const Outcome o = RunFailing(
        i, [&] { return RSAEncrypt(text.c_str(), modulus.c_str(), cipher.data()); }, {&cipher},
        "RSAEncrypt");
    if (o.completed) {
      ASSERT_EQ(o.status, STATUS_OK);
      ASSERT_EQ(RSADecrypt(cipher.data(), modulus.c_str(), exponent.c_str(), plain.data()),
                STATUS_OK);
      EXPECT_EQ(std::string(plain.data()), text);
      finished = true;
    }
  }
  finished = false;
  for (std::size_t i = 1; !finished; ++i) {
    ASSERT_LT(i, 5000u);
    const Outcome o = RunFailing(
        i, [&] { return RSADecrypt(hex.c_str(), modulus.c_str(), exponent.c_str(), plain.data()); },
        {&plain}, "RSADecrypt");
    if (o.completed) {
      ASSERT_EQ(o.status, STATUS_OK);
      EXPECT_EQ(std::string(plain.data()), text);
      finished = true;
    }
  }
}

// Key generation allocates a different number of times on every run, since
// the number of candidates varies; every failure point up to a bound is tried,
// and each run is clean whether or not it reaches the failing allocation.
TEST(RSAAllocation, KeyGenerationFailuresAreClean) {
  std::vector<char> n(40), d(40);
  // The C library sets up its time-zone data on the first clock conversion
  // and keeps it for the life of the process: done here, before counting.
  ASSERT_EQ(RSAMakeKey(0, n.data(), d.data()), STATUS_OK);
  std::size_t completed = 0;
  for (std::size_t i = 1; i <= 3000; ++i) {
    const Outcome o = RunFailing(
        i, [&] { return RSAMakeKey(0, n.data(), d.data()); }, {&n, &d}, "RSAMakeKey");
    if (o.completed) {
      EXPECT_EQ(o.status, STATUS_OK);
      EXPECT_EQ(std::string(n.data()).size(), 32u);
      ++completed;
    }
  }
  RecordProperty("completed_runs", int(completed));
}

}  // namespace
