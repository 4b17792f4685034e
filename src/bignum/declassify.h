// Marks a value derived from secrets as public from here on: a verdict that
// is returned as a status, or a length that becomes the output's. It does
// nothing in the library; the constant-time check build (VELT_CT_CHECKS) tells
// valgrind's memcheck that the bytes are defined, so that only branches and
// memory indices on values that are still secret are reported.
#pragma once

#include <cstddef>

#if defined(VELT_CT_CHECKS)
#include <valgrind/memcheck.h>
#endif

namespace velt {

template <typename T>
inline void Declassify(T& value) noexcept {
#if defined(VELT_CT_CHECKS)
  VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
#else
  (void)value;
#endif
}

}  // namespace velt
