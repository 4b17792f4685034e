/*
 * Zeroes memory through platform calls the compiler may not drop, and leftover stack through a
 * local array.
 */
#include "support/wipe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <string.h>
#endif

namespace velt {

void SecureWipe(void* data, std::size_t size) noexcept {
  if (data == nullptr || size == 0) return;
#if defined(_WIN32)
  SecureZeroMemory(data, size);
#else
  explicit_bzero(data, size);
#endif
}

// Inlined, the array would join the caller's frame instead of overlapping finished calls.
__attribute__((noinline)) void WipeStackBelow() noexcept {
  unsigned char area[kStackWipeBytes];
  SecureWipe(area, sizeof area);
  __asm__ volatile("" : : "r"(area) : "memory");
}

}  // namespace velt
