// LibTomMath glue: an owning wrapper for mp_int, the one mapping of its errors
// to CryptStatus, and big-endian byte conversions.
#pragma once

#include <tommath.h>

#include <cstddef>
#include <cstdint>

#include "support/status.h"
#include "velt_crypt.h"

namespace velt {

// Maps a LibTomMath result: out of memory is STATUS_NO_MEMORY, every other
// failure (an invalid argument above all) STATUS_INVALID_VALUE.
CryptStatus MpStatus(mp_err err) noexcept;

// A LibTomMath integer owned by one scope: initialised on construction,
// wiped and released on destruction (the installed LibTomMath releases digits
// without zeroing them). Test status() after making it.
class BigInt {
 public:
  BigInt() noexcept : status_(MpStatus(mp_init(&value_))) {}
  ~BigInt() {
    if (status_ != STATUS_OK) return;
    Wipe();
    mp_clear(&value_);
  }
  BigInt(const BigInt&) = delete;
  BigInt& operator=(const BigInt&) = delete;

  CryptStatus status() const noexcept { return status_; }
  mp_int* get() noexcept { return &value_; }
  const mp_int* get() const noexcept { return &value_; }
  // Zeroes every allocated digit; the value becomes 0.
  void Wipe() noexcept;

 private:
  mp_int value_{};
  CryptStatus status_;
};

// The first failed initialisation among `values`, or STATUS_OK.
template <typename... Values>
CryptStatus Initialised(const Values&... values) noexcept {
  CryptStatus status = STATUS_OK;
  ((status = status == STATUS_OK ? values.status() : status), ...);
  return status;
}

// Reads `size` big-endian bytes as an unsigned integer.
CryptStatus ReadBigEndian(BigInt& value, const std::uint8_t* bytes, std::size_t size) noexcept;
// Writes `value` as big-endian bytes right-aligned in `size` bytes, zeros in
// front. STATUS_INVALID_VALUE when it does not fit.
CryptStatus WriteBigEndian(const BigInt& value, std::uint8_t* bytes, std::size_t size) noexcept;
// Number of bytes of the minimal big-endian form (0 for zero).
std::size_t ByteLength(const BigInt& value) noexcept;

}  // namespace velt
