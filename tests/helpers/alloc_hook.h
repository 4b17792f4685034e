// A test allocator that replaces malloc/calloc/realloc/free in the test
// process, counts the allocations made while it is armed (the library's and
// LibTomMath's alike), can fail the n-th of them, and reports blocks that were
// still live, or released without being wiped, when it is disarmed.
//
// realloc always moves a tracked block: the old block is checked like a
// release, since a secret copied out of it would otherwise stay behind in
// freed memory whenever the C library chose to move it.
#pragma once

#include <cstddef>

namespace velt_test {

struct AllocReport {
  std::size_t allocations = 0;  // allocation calls seen while armed
  std::size_t failed = 0;       // of which were made to fail
  std::size_t leaked = 0;       // blocks allocated while armed and never released
  std::size_t unwiped = 0;      // blocks released while armed with non-zero bytes left
  std::size_t regrown = 0;      // blocks moved by realloc with non-zero bytes left behind
  std::size_t peak_bytes = 0;   // most bytes live at once in tracked blocks
};

// Starts counting; fail_at = 0 fails nothing, n fails the n-th allocation
// (counted from 1) and every later one when `fail_rest` is set.
void ArmAllocator(std::size_t fail_at, bool fail_rest = false);
AllocReport DisarmAllocator();

}  // namespace velt_test
