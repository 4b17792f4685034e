#include "support/memory.h"

#include <cstdlib>

#include "support/wipe.h"

namespace velt {

// The C allocator is the seam's only backend: it never throws, and a test
// process (or LibTomMath, which uses the same allocator) can be observed
// through it.
void* AllocateWorking(std::size_t size) noexcept {
  if (size == 0) return nullptr;
  return std::malloc(size);
}

void ReleaseWorking(void* data, std::size_t size) noexcept {
  if (data == nullptr) return;
  SecureWipe(data, size);
  std::free(data);
}

}  // namespace velt
