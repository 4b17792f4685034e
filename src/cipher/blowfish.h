// Blowfish block transform: 64-bit blocks, sixteen rounds, a key of 1 to 72
// bytes mixed into tables that start as the hexadecimal digits of pi.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// The key-dependent tables of one key: the four S-boxes, then the P-array
// (1042 words in that order). Lives on the stack of the call that uses it.
struct BlowFishKeySchedule {
  std::uint32_t s[4][256];
  std::uint32_t p[18];
};

// Mixes `length` key bytes into the initial tables. The bytes are read as
// unsigned values, cyclically, 72 reads in all: no byte after the 72nd
// matters. Costs 521 block encryptions. A key of length 0 contributes no
// bytes (the tables are then only mixed with themselves).
void BlowFishExpandKey(const std::uint8_t* key, std::size_t length,
                       BlowFishKeySchedule& schedule) noexcept;

// One 8-byte block; the halves are big-endian words. `out` may be `in`.
void BlowFishEncryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                          std::uint8_t out[8]) noexcept;
void BlowFishDecryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                          std::uint8_t out[8]) noexcept;

}  // namespace velt
