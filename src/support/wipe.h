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

}  // namespace velt
