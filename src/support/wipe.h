// Secure wipe: zeroes memory in a way the compiler cannot remove.
#pragma once

#include <cstddef>

namespace velt {

void SecureWipe(void* data, std::size_t size) noexcept;

// Wipes a trivially copyable record (key schedules, hash states) in place.
template <typename T>
void WipeRecord(T& record) noexcept {
  SecureWipe(&record, sizeof(T));
}

// The stack below a caller's frame that WipeStackBelow zeroes: more than
// the deepest calls of key generation reach (the sanitizers' frames are
// wider).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kStackWipeBytes = 128 * 1024;
#else
inline constexpr std::size_t kStackWipeBytes = 32 * 1024;
#endif

// Zeroes kStackWipeBytes of the stack below the caller's frame: what the
// calls it has made left there in their frames, the values the compiler
// spilled from registers included, which no wipe of an array reaches.
void WipeStackBelow() noexcept;

}  // namespace velt
