// The seeded random byte generator: a one-shot Fortuna construction. The seed
// text and one clock reading are hashed into a pool, the pool is reseeded into
// an AES-256 key, and AES-256 in counter mode gives the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/aes.h"
#include "support/clock.h"
#include "velt_crypt.h"

namespace velt {

// Longest seed prefix that counts; later bytes are ignored.
inline constexpr std::uint32_t kRandomSeedLimit = 128;
// Longest time text: seven fields of at most ten decimal digits.
inline constexpr std::uint32_t kTimeTextLimit = 70;

// Writes the fields of `time` as unsigned decimals without leading zeros, in
// the order millisecond, second, minute, hour, day, month, year, with no
// separator and no NUL. Returns the number of characters written.
std::uint32_t TimeText(const UtcTime& time, char out[kTimeTextLimit]) noexcept;

// Writes exactly `n` bytes derived from `seed` (a NUL-terminated text, only its
// first 128 bytes used) and the clock reading `time`. STATUS_OK, or
// STATUS_BAD_LENGTH for n = 0 with nothing written. The cipher runs through
// the processor's AES instructions where the CPU has them, else the bitsliced
// code; `path` can pin any of them (the results are the same).
CryptStatus RandomBytesAt(const char* seed, std::uint32_t n, const UtcTime& time, std::uint8_t* out,
                          AESPath path = AESPath::kAuto) noexcept;

// The same, with the clock read once, now.
CryptStatus RandomBytes(const char* seed, std::uint32_t n, std::uint8_t* out) noexcept;

// RandomBytesAt for a seed of `seed_length` bytes that contain no NUL, whose
// length the caller knows: no byte of the seed is searched for the NUL, so
// secret seed bytes decide nothing. Only the first 128 count.
CryptStatus RandomBytesOfLength(const char* seed, std::size_t seed_length, std::uint32_t n,
                                const UtcTime& time, std::uint8_t* out,
                                AESPath path = AESPath::kAuto) noexcept;

}  // namespace velt
