// The test allocator itself: the sweeps and the wipe checks are only as good
// as its reports, so each kind of fault it must catch is shown once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "helpers/alloc_hook.h"

namespace {

using velt_test::ArmAllocator;
using velt_test::DisarmAllocator;

// Keeps the compiler from pairing or dropping the calls under test.
void* volatile g_sink;

TEST(AllocHook, ReportsLeaksUnwipedReleasesAndRegrowth) {
  ArmAllocator(0);
  auto* leaked = static_cast<char*>(std::malloc(24));
  std::memset(leaked, 0, 24);
  g_sink = leaked;
  auto* secret = static_cast<char*>(std::malloc(16));
  std::memcpy(secret, "secret key bytes", 16);
  g_sink = secret;
  std::free(secret);  // not wiped
  auto* wiped = static_cast<char*>(std::calloc(4, 8));
  g_sink = wiped;
  std::free(wiped);  // still zero
  auto* grown = static_cast<char*>(std::malloc(8));
  std::memcpy(grown, "digits!", 8);
  grown = static_cast<char*>(std::realloc(grown, 4096));  // the old copy stays behind
  g_sink = grown;
  explicit_bzero(grown, 4096);  // a plain memset before free may be dropped
  std::free(grown);
  const auto r = DisarmAllocator();
  std::free(leaked);
  EXPECT_EQ(r.allocations, 5u);
  EXPECT_EQ(r.leaked, 1u);
  EXPECT_EQ(r.unwiped, 1u);
  EXPECT_EQ(r.regrown, 1u);
  EXPECT_GE(r.peak_bytes, 24u + 4096u);
}

TEST(AllocHook, FailsTheChosenAllocationOnly) {
  ArmAllocator(2);
  void* a = std::malloc(8);
  void* b = std::malloc(8);
  void* c = std::realloc(a, 64);  // succeeds: only the 2nd fails
  const auto r = DisarmAllocator();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  ASSERT_NE(c, nullptr);
  std::free(c);
  EXPECT_EQ(r.failed, 1u);

  void* d = std::malloc(8);
  ArmAllocator(1);
  void* e = std::realloc(d, 16);  // fails; d stays valid
  DisarmAllocator();
  EXPECT_EQ(e, nullptr);
  std::free(e != nullptr ? e : d);
}

TEST(AllocHook, CallocOverflowFailsLikeTheCLibrary) {
  volatile std::size_t count = SIZE_MAX / 2;
  ArmAllocator(0);
  g_sink = std::calloc(count, 4);
  const auto r = DisarmAllocator();
  EXPECT_EQ(g_sink, nullptr);
  EXPECT_EQ(r.leaked, 0u);
}

}  // namespace
