// Working memory: every per-call buffer of the library goes through this one
// allocation seam, which never throws and wipes every byte before release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/wipe.h"

namespace velt {

// The seam. Returns nullptr when memory cannot be had (or size is 0).
void* AllocateWorking(std::size_t size) noexcept;
// Wipes `size` bytes at `data`, then releases them. Accepts nullptr.
void ReleaseWorking(void* data, std::size_t size) noexcept;

// Checked size arithmetic: false when the result does not fit in size_t.
inline bool AddSize(std::size_t a, std::size_t b, std::size_t& out) noexcept {
  return !__builtin_add_overflow(a, b, &out);
}
inline bool MulSize(std::size_t a, std::size_t b, std::size_t& out) noexcept {
  return !__builtin_mul_overflow(a, b, &out);
}

// A byte buffer owned by one call: allocated through the seam, wiped and
// released when it goes out of scope. Not copyable; test ok() after making it.
class WipedBuffer {
 public:
  WipedBuffer() noexcept = default;
  explicit WipedBuffer(std::size_t size) noexcept
      : data_(static_cast<std::uint8_t*>(AllocateWorking(size))),
        size_(data_ != nullptr ? size : 0) {}
  ~WipedBuffer() { ReleaseWorking(data_, size_); }

  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;
  WipedBuffer(WipedBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  WipedBuffer& operator=(WipedBuffer&& other) noexcept {
    if (this != &other) {
      ReleaseWorking(data_, size_);
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }

  bool ok() const noexcept { return data_ != nullptr; }
  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  char* chars() noexcept { return reinterpret_cast<char*>(data_); }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Working memory of a call up to this many bytes stays on the stack.
inline constexpr std::size_t kStackBytes = 4096;

// A working buffer for one call that stays on the stack when `size` fits in
// N bytes, and otherwise takes its memory from the seam. Small texts thus cost
// no heap traffic; either way the bytes are wiped when it goes out of scope.
template <std::size_t N>
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t size) noexcept : size_(size) {
    if (size <= N) {
      data_ = local_;
    } else {
      heap_ = WipedBuffer(size);
      data_ = heap_.data();
    }
  }
  ~ScratchBuffer() {
    if (data_ == local_) SecureWipe(local_, size_);
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  bool ok() const noexcept { return data_ != nullptr; }
  std::uint8_t* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  char* chars() noexcept { return reinterpret_cast<char*>(data_); }

 private:
  alignas(16) std::uint8_t local_[N];
  WipedBuffer heap_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_;
};

}  // namespace velt
