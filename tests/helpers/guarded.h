// Buffers flush against memory that may not be touched, for the path tests: a
// vector path that reads or writes even one byte past the end of its text or
// its output (or before the start) stops the test program with a fault, on
// every build, where a canary would see only stray writes and only the
// sanitizers would see stray reads. Every buffer is tried at both ends: once
// ending where a no-access page begins, once starting where one ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velt_test {

// The system's pages (guarded.cpp, which keeps windows.h away from the
// library's header: both define STATUS_NO_MEMORY).
std::size_t GuardPageSize();
// `span` bytes of pages, readable and writable; the first and the last page
// made inaccessible. Aborts when the system refuses.
std::uint8_t* GuardedPages(std::size_t span);
void ReleaseGuardedPages(std::uint8_t* base, std::size_t span);

enum class GuardSide { kAfter, kBefore };
inline constexpr GuardSide kGuardSides[] = {GuardSide::kAfter, GuardSide::kBefore};

inline const char* GuardSideName(GuardSide side) {
  return side == GuardSide::kAfter ? "guard page after" : "guard page before";
}

class Guarded {
 public:
  // `size` bytes (zero included: then the pointer stands on the guard page)
  // with a no-access page right after them or right before them.
  Guarded(std::size_t size, GuardSide side) : size_(size) {
    const std::size_t page = GuardPageSize();
    span_ = (size + page - 1) / page * page + 2 * page;
    base_ = GuardedPages(span_);
    data_ = side == GuardSide::kAfter ? base_ + span_ - page - size : base_ + page;
  }
  ~Guarded() { ReleaseGuardedPages(base_, span_); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  std::uint8_t* bytes() { return data_; }
  char* chars() { return reinterpret_cast<char*>(data_); }
  std::size_t size() const { return size_; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(data_), size_); }

 private:
  std::size_t size_;
  std::size_t span_ = 0;
  std::uint8_t* base_ = nullptr;
  std::uint8_t* data_ = nullptr;
};

// A guarded copy of `n` bytes.
struct GuardedCopy : Guarded {
  GuardedCopy(const void* from, std::size_t n, GuardSide side) : Guarded(n, side) {
    if (n != 0) std::memcpy(bytes(), from, n);
  }
};

// A guarded copy of a NUL-terminated text, its NUL the last byte.
struct GuardedText : GuardedCopy {
  GuardedText(const std::string& text, GuardSide side)
      : GuardedCopy(text.c_str(), text.size() + 1, side) {}
};

}  // namespace velt_test
