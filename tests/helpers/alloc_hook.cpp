#include "helpers/alloc_hook.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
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
constexpr int kFrames = 10;
struct Slot {
  void* ptr;
  std::size_t size;
  void* where[kFrames];  // the allocating call, when tracing
};
Slot g_slots[kSlots];
std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_count{0};
std::atomic<std::size_t> g_failed{0};
std::atomic<std::size_t> g_unwiped{0};
std::atomic<std::size_t> g_regrown{0};
std::size_t g_live_bytes = 0;  // guarded by g_lock
std::size_t g_peak_bytes = 0;  // guarded by g_lock
std::size_t g_fail_at = 0;
bool g_fail_rest = false;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
thread_local int t_depth = 0;
// VELT_ALLOC_TRACE=1 in the environment prints where each leaked block was
// allocated and where each unwiped block was released, for diagnosis.
bool g_trace = false;

// Fills `where` with the current call stack; the hook's own allocations
// (backtrace loads its unwinder once) are not counted.
void Capture(void** where) {
  ++t_depth;
  const int n = backtrace(where, kFrames);
  for (int i = n; i < kFrames; ++i) where[i] = nullptr;
  --t_depth;
}

void Print(const char* what, void* const* where) {
  ++t_depth;
  (void)!write(2, what, std::strlen(what));
  int n = 0;
  while (n < kFrames && where[n] != nullptr) ++n;
  backtrace_symbols_fd(where, n, 2);
  --t_depth;
}

struct Guard {
  Guard() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { g_lock.clear(std::memory_order_release); }
};

std::size_t SlotOf(void* p) {
  return (reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B1u % kSlots;
}

void Track(void* p, std::size_t size) {
  void* where[kFrames] = {};
  if (g_trace) Capture(where);
  Guard g;
  for (std::size_t i = SlotOf(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (g_slots[i].ptr == nullptr) {
      g_slots[i].ptr = p;
      g_slots[i].size = size;
      std::memcpy(g_slots[i].where, where, sizeof where);
      g_live_bytes += size;
      if (g_live_bytes > g_peak_bytes) g_peak_bytes = g_live_bytes;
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
      g_live_bytes -= size;
      // Re-insert the rest of the cluster so lookups stay correct.
      for (std::size_t j = (i + 1) % kSlots; g_slots[j].ptr != nullptr; j = (j + 1) % kSlots) {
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

bool IsWiped(const void* p, std::size_t size) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < size; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

void CheckWiped(void* p, std::size_t size) {
  if (IsWiped(p, size)) return;
  g_unwiped.fetch_add(1);
  if (g_trace) {
    void* where[kFrames];
    Capture(where);
    Print("alloc hook: block released unwiped at\n", where);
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
  std::size_t total = 0;
  if (__builtin_mul_overflow(n, size, &total)) return nullptr;  // as the C library does
  if (Decide()) return nullptr;
  void* p = __libc_calloc(n, size);
  if (p != nullptr && Tracking()) Track(p, total);
  return p;
}

void* realloc(void* old, std::size_t size) {
  if (old == nullptr) return malloc(size);
  if (size == 0) {
    free(old);
    return nullptr;
  }
  if (Decide()) return nullptr;  // the old block stays as it was
  if (!Tracking()) return __libc_realloc(old, size);
  const std::size_t old_size = Untrack(old);
  if (old_size == SIZE_MAX) {
    // Allocated before arming: the C library's own realloc, tracked from now.
    void* p = __libc_realloc(old, size);
    if (p != nullptr) Track(p, size);
    return p;
  }
  // Always move, and judge what the move leaves behind.
  void* p = __libc_malloc(size);
  if (p == nullptr) {
    Track(old, old_size);
    return nullptr;
  }
  std::memcpy(p, old, old_size < size ? old_size : size);
  if (!IsWiped(old, old_size)) {
    g_regrown.fetch_add(1);
    if (g_trace) {
      void* where[kFrames];
      Capture(where);
      Print("alloc hook: realloc left bytes behind at\n", where);
    }
  }
  __libc_free(old);
  Track(p, size);
  return p;
}

void free(void* p) {
  if (p == nullptr) return;
  if (Tracking()) {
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
  g_regrown = 0;
  {
    Guard g;
    g_live_bytes = 0;
    g_peak_bytes = 0;
  }
  g_fail_at = fail_at;
  g_fail_rest = fail_rest;
  g_trace = std::getenv("VELT_ALLOC_TRACE") != nullptr;
  g_armed.store(true, std::memory_order_release);
}

AllocReport DisarmAllocator() {
  g_armed.store(false, std::memory_order_release);
  AllocReport r;
  r.allocations = g_count;
  r.failed = g_failed;
  r.unwiped = g_unwiped;
  r.regrown = g_regrown;
  Guard g;
  r.peak_bytes = g_peak_bytes;
  for (const auto& s : g_slots) {
    if (s.ptr == nullptr) continue;
    ++r.leaked;
    if (g_trace) Print("alloc hook: block never released, allocated at\n", s.where);
  }
  return r;
}

}  // namespace velt_test
