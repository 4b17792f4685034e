/*
 * Bridges LibTomMath integers and the fixed-size big-endian byte strings used around them, turning
 * library error codes into CryptStatus on the way.
 */
#include "rsa/bigint.h"

#include <cstring>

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

// A code absent from the table also comes back as STATUS_INVALID_VALUE, so an unknown error never
// reads as success.
CryptStatus MpStatus(mp_err err) noexcept {
  for (const auto& entry : kErrorMap) {
    if (entry.error == err) return entry.status;
  }
  return STATUS_INVALID_VALUE;
}

// Clears all allocated digits, not just the used ones, since stale digits may lie above `used`.
// The storage is kept and the value becomes zero.
void BigInt::Wipe() noexcept {
  if (value_.dp != nullptr) {
    SecureWipe(value_.dp, static_cast<std::size_t>(value_.alloc) * sizeof(mp_digit));
  }
  value_.used = 0;
  value_.sign = MP_ZPOS;
}

CryptStatus ReadBigEndian(BigInt& value, const std::uint8_t* bytes, std::size_t size) noexcept {
  // Grown to its full size first, with the old digits wiped, so that no copy
  // of a previous value is left behind by a reallocation while reading.
  if (size > static_cast<std::size_t>(INT32_MAX / 8 - 2 * MP_DIGIT_BIT))
    return STATUS_INVALID_VALUE;
  // Rounds up to whole digits plus one spare: 128 bytes at 60 bits a digit give 18 + 1 = 19.
  const int digits = static_cast<int>((8 * size + MP_DIGIT_BIT - 1) / MP_DIGIT_BIT) + 1;
  value.Wipe();
  VELT_TRY(MpStatus(mp_grow(value.get(), digits)));
  return MpStatus(mp_from_ubin(value.get(), bytes, size));
}

CryptStatus WriteBigEndian(const BigInt& value, std::uint8_t* bytes, std::size_t size) noexcept {
  const std::size_t length = mp_ubin_size(value.get());
  if (length > size) return STATUS_INVALID_VALUE;
  // Left-pads with zeros: 0x0102 in four bytes becomes 00 00 01 02.
  std::memset(bytes, 0, size - length);
  std::size_t written = 0;
  VELT_TRY(MpStatus(mp_to_ubin(value.get(), bytes + (size - length), length, &written)));
  return written == length ? STATUS_OK : STATUS_INVALID_VALUE;
}

std::size_t ByteLength(const BigInt& value) noexcept {
  return mp_ubin_size(value.get());
}

}  // namespace velt
