/*
 * Maps the page runs behind the guarded test buffers and gives them back, with VirtualAlloc on
 * Windows and mmap elsewhere. The span must be a whole number of pages, at least two, since the
 * closing guard begins at base + span - page.
 */
#include "helpers/guarded.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velt_test {

std::size_t GuardPageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

std::uint8_t* GuardedPages(std::size_t span) {
  const std::size_t page = GuardPageSize();
#if defined(_WIN32)
  auto* base = static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) std::abort();
  // VirtualProtect fails without a place to store the old protection, though nothing reads it
  // here.
  DWORD old = 0;
  if (!VirtualProtect(base, page, PAGE_NOACCESS, &old) ||
      !VirtualProtect(base + span - page, page, PAGE_NOACCESS, &old)) {
    std::abort();
  }
#else
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  auto* base = static_cast<std::uint8_t*>(p);
  if (mprotect(base, page, PROT_NONE) != 0 || mprotect(base + span - page, page, PROT_NONE) != 0) {
    std::abort();
  }
#endif
  return base;
}

void ReleaseGuardedPages(std::uint8_t* base, std::size_t span) {
#if defined(_WIN32)
  (void)span;
  // MEM_RELEASE demands size 0 and frees the whole reservation.
  VirtualFree(base, 0, MEM_RELEASE);
#else
  munmap(base, span);
#endif
}

}  // namespace velt_test
