// LibTomMath's allocator, when the build links the copy of LibTomMath whose
// malloc, calloc, realloc and free are renamed to these (see
// cmake/LibTomMathSeam.cmake). Every digit array then lives in working
// memory: wiped when it is released, and wiped when realloc moves it, so
// that no big integer leaves its value behind in freed memory, LibTomMath's
// temporaries included. Unused (and harmless) when the build links the
// system's LibTomMath as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/memory.h"

namespace {

// Each block starts with its size, so that it can be wiped in full on
// release; 16 bytes keep the digits as aligned as malloc's own blocks.
constexpr std::size_t kHeader = 16;
static_assert(sizeof(std::size_t) <= kHeader);

std::size_t SizeOf(void* data) noexcept {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<std::uint8_t*>(data) - kHeader, sizeof size);
  return size;
}

}  // namespace

extern "C" {

void* velt_mp_malloc(std::size_t size) noexcept {
  std::size_t total = 0;
  if (!velt::AddSize(size, kHeader, total)) return nullptr;
  auto* block = static_cast<std::uint8_t*>(velt::AllocateWorking(total));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void* velt_mp_calloc(std::size_t count, std::size_t size) noexcept {
  std::size_t total = 0;
  if (!velt::MulSize(count, size, total)) return nullptr;
  void* data = velt_mp_malloc(total);
  if (data != nullptr) std::memset(data, 0, total);
  return data;
}

void velt_mp_free(void* data) noexcept {
  if (data == nullptr) return;
  velt::ReleaseWorking(static_cast<std::uint8_t*>(data) - kHeader, SizeOf(data) + kHeader);
}

// Always moves: the old block is wiped as it is released.
void* velt_mp_realloc(void* data, std::size_t size) noexcept {
  if (data == nullptr) return velt_mp_malloc(size);
  if (size == 0) {
    velt_mp_free(data);
    return nullptr;
  }
  void* moved = velt_mp_malloc(size);
  if (moved == nullptr) return nullptr;  // the old block stays as it was
  const std::size_t old_size = SizeOf(data);
  std::memcpy(moved, data, old_size < size ? old_size : size);
  velt_mp_free(data);
  return moved;
}

}  // extern "C"
