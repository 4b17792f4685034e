#include "bignum/bigint.h"

#include <cstring>

#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

struct ErrorMapping {
  mp_err error;
  CryptStatus status;
};

constexpr ErrorMapping kErrorMap[] = {
    {MP_OKAY, STATUS_OK},           {MP_MEM, STATUS_NO_MEMORY},      {MP_VAL, STATUS_INVALID_VALUE},
    {MP_ERR, STATUS_INVALID_VALUE}, {MP_ITER, STATUS_INVALID_VALUE}, {MP_BUF, STATUS_INVALID_VALUE},
};

}  // namespace

CryptStatus MpStatus(mp_err err) noexcept {
  for (const auto& entry : kErrorMap) {
    if (entry.error == err) return entry.status;
  }
  return STATUS_INVALID_VALUE;
}

void BigInt::Wipe() noexcept {
  if (value_.dp != nullptr) {
    SecureWipe(value_.dp, static_cast<std::size_t>(value_.alloc) * sizeof(mp_digit));
  }
  value_.used = 0;
  value_.sign = MP_ZPOS;
}

// The conversions set and read the digits directly, a byte at a time at its
// bit position: LibTomMath's own shift the whole number once per byte, which
// costs as much as a share of an exponentiation.
CryptStatus ReadBigEndian(BigInt& value, const std::uint8_t* bytes, std::size_t size) noexcept {
  // Grown to its full size first, with the old digits wiped, so that no copy
  // of a previous value is left behind by a reallocation while reading.
  if (size > static_cast<std::size_t>(INT32_MAX / 8 - 2 * MP_DIGIT_BIT))
    return STATUS_INVALID_VALUE;
  const auto digits = static_cast<int>((8 * size + MP_DIGIT_BIT - 1) / MP_DIGIT_BIT);
  value.Wipe();
  VELT_TRY(MpStatus(mp_grow(value.get(), digits + 1)));
  mp_int* a = value.get();
  for (int i = 0; i < digits; ++i) a->dp[i] = 0;
  std::size_t j = 0;  // bytes read, from the least significant end
  if constexpr (MP_DIGIT_BIT == 60) {
    // Fifteen bytes are two whole digits: the low eight bytes and the seven
    // above them, read as two big-endian words.
    for (std::size_t d = 0; size - j >= 15; j += 15, d += 2) {
      const std::uint8_t* p = bytes + size - j - 15;
      const std::uint64_t low = LoadBE64(p + 7);
      const std::uint64_t high = LoadBE64(p) >> 8;
      a->dp[d] = static_cast<mp_digit>(low) & MP_MASK;
      a->dp[d + 1] = static_cast<mp_digit>((low >> 60) | (high << 4)) & MP_MASK;
    }
  }
  for (; j < size; ++j) {
    const mp_digit byte = bytes[size - 1 - j];
    const std::size_t bit = 8 * j;
    const std::size_t d = bit / MP_DIGIT_BIT, offset = bit % MP_DIGIT_BIT;
    a->dp[d] |= (byte << offset) & MP_MASK;
    if (offset + 8 > MP_DIGIT_BIT) a->dp[d + 1] |= byte >> (MP_DIGIT_BIT - offset);
  }
  a->used = digits;
  a->sign = MP_ZPOS;
  mp_clamp(a);
  return STATUS_OK;
}

CryptStatus WriteBigEndian(const BigInt& value, std::uint8_t* bytes, std::size_t size) noexcept {
  const std::size_t length = mp_ubin_size(value.get());
  if (length > size) return STATUS_INVALID_VALUE;
  if (size > length) std::memset(bytes, 0, size - length);
  const mp_int* a = value.get();
  std::size_t j = 0;  // bytes written, from the least significant end
  if constexpr (MP_DIGIT_BIT == 60) {
    // Two whole digits are fifteen bytes; while fifteen remain, both digits
    // exist (the value has more than 8j + 112 bits).
    for (std::size_t d = 0; length - j >= 15; j += 15, d += 2) {
      const auto low = static_cast<std::uint64_t>(a->dp[d]);
      const auto high = static_cast<std::uint64_t>(a->dp[d + 1]);
      std::uint8_t* p = bytes + size - j - 15;
      StoreBE64(p, (high >> 4) << 8);  // the top seven bytes; the eighth is overwritten next
      StoreBE64(p + 7, low | (high << 60));
    }
  }
  for (; j < length; ++j) {
    const std::size_t bit = 8 * j;
    const std::size_t d = bit / MP_DIGIT_BIT, offset = bit % MP_DIGIT_BIT;
    mp_digit v = a->dp[d] >> offset;
    if (offset + 8 > MP_DIGIT_BIT && static_cast<int>(d + 1) < a->used) {
      v |= a->dp[d + 1] << (MP_DIGIT_BIT - offset);
    }
    bytes[size - 1 - j] = static_cast<std::uint8_t>(v);
  }
  return STATUS_OK;
}

std::size_t ByteLength(const BigInt& value) noexcept {
  return mp_ubin_size(value.get());
}

}  // namespace velt
