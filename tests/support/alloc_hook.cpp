/*
 * Stands in for the C allocation functions, passing each request on to glibc's own. While armed,
 * it counts requests, can make chosen ones fail, and records each block it hands out in a fixed
 * table that needs no heap. Freeing a recorded block takes it out of the table and tests whether
 * its bytes were zeroed. A test arms, runs its code and frees its blocks, then disarms; what the
 * table still holds counts as leaked.
 */
#include "support/alloc_hook.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

// Open-addressed table of the blocks allocated while armed.
constexpr std::size_t kSlots = 1u << 16;
struct Slot {
  void* ptr;
  std::size_t size;
};
Slot g_slots[kSlots];
std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_count{0};
std::atomic<std::size_t> g_failed{0};
std::atomic<std::size_t> g_unwiped{0};
std::size_t g_fail_at = 0;
bool g_fail_rest = false;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
thread_local int t_depth = 0;

// Not recursive: nothing under a Guard may allocate while armed, or Track would spin on the lock
// its own thread holds.
struct Guard {
  Guard() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { g_lock.clear(std::memory_order_release); }
};

std::size_t SlotOf(void* p) {
  // Blocks 16 bytes apart land on distinct slots, as the multiplier is odd: 0x10 gives slot 31153,
  // 0x20 gives 62306.
  return (reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B1u % kSlots;
}

void Track(void* p, std::size_t size) {
  Guard g;
  for (std::size_t i = SlotOf(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (g_slots[i].ptr == nullptr) {
      g_slots[i] = {p, size};
      return;
    }
  }
}

// Removes p from the table; returns its size, or SIZE_MAX when not tracked.
std::size_t Untrack(void* p) {
  Guard g;
  for (std::size_t i = SlotOf(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (g_slots[i].ptr == p) {
      const std::size_t size = g_slots[i].size;
      g_slots[i].ptr = nullptr;
      // Re-insert the rest of the cluster so lookups stay correct.
      for (std::size_t j = (i + 1) % kSlots; g_slots[j].ptr != nullptr; j = (j + 1) % kSlots) {
        // If A and B both hash to 5 and sit in 5 and 6, removing A moves B to 5; left in 6, B
        // would be hidden behind the gap.
        Slot s = g_slots[j];
        g_slots[j].ptr = nullptr;
        std::size_t k = SlotOf(s.ptr);
        while (g_slots[k].ptr != nullptr) k = (k + 1) % kSlots;
        g_slots[k] = s;
      }
      return size;
    }
    if (g_slots[i].ptr == nullptr) break;
  }
  return SIZE_MAX;
}

// True when this allocation is to fail.
bool Decide() {
  if (!g_armed.load(std::memory_order_acquire) || t_depth > 0) return false;
  // Counts from 1, failed requests included. With g_fail_at 3 the third request fails, and later
  // ones too if g_fail_rest is set; 0 fails none.
  const std::size_t n = g_count.fetch_add(1) + 1;
  if (g_fail_at != 0 && (n == g_fail_at || (g_fail_rest && n > g_fail_at))) {
    g_failed.fetch_add(1);
    return true;
  }
  return false;
}

bool Tracking() {
  return g_armed.load(std::memory_order_acquire) && t_depth == 0;
}

void CheckWiped(void* p, std::size_t size) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < size; ++i) {
    if (b[i] != 0) {
      g_unwiped.fetch_add(1);
      return;
    }
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  if (Decide()) return nullptr;
  void* p = __libc_malloc(size);
  if (p != nullptr && Tracking()) Track(p, size);
  return p;
}

void* calloc(std::size_t n, std::size_t size) {
  if (Decide()) return nullptr;
  void* p = __libc_calloc(n, size);
  // The product can't have wrapped here: calloc returns null when it overflows.
  if (p != nullptr && Tracking()) Track(p, n * size);
  return p;
}

void* realloc(void* old, std::size_t size) {
  if (old == nullptr) return malloc(size);
  if (Decide()) return nullptr;
  std::size_t old_size = SIZE_MAX;
  // Before the resize, since glibc may release the old address and another thread could then
  // record it as its own.
  if (Tracking()) old_size = Untrack(old);
  void* p = __libc_realloc(old, size);
  if (p == nullptr) {
    if (old_size != SIZE_MAX) Track(old, old_size);
    return nullptr;
  }
  if (Tracking()) Track(p, size);
  return p;
}

void free(void* p) {
  if (p == nullptr) return;
  if (Tracking()) {
    // Both steps precede the release, after which the heap may overwrite the bytes or reuse the
    // address. Blocks from before arming give SIZE_MAX and go unchecked.
    const std::size_t size = Untrack(p);
    if (size != SIZE_MAX) CheckWiped(p, size);
  }
  __libc_free(p);
}

}  // extern "C"

namespace velt_test {

void ArmAllocator(std::size_t fail_at, bool fail_rest) {
  {
    Guard g;
    std::memset(g_slots, 0, sizeof g_slots);
  }
  g_count = 0;
  g_failed = 0;
  g_unwiped = 0;
  g_fail_at = fail_at;
  g_fail_rest = fail_rest;
  // Last, so that a thread seeing the flag also sees the plain fail settings.
  g_armed.store(true, std::memory_order_release);
}

AllocReport DisarmAllocator() {
  g_armed.store(false, std::memory_order_release);
  AllocReport r;
  r.allocations = g_count;
  r.failed = g_failed;
  r.unwiped = g_unwiped;
  Guard g;
  for (const auto& s : g_slots) {
    if (s.ptr != nullptr) ++r.leaked;
  }
  return r;
}

}  // namespace velt_test
