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

// Two schedules at once, each exactly as BlowFishExpandKey makes it. The 521
// encryptions of a schedule form one chain, each waiting for the last; two
// chains side by side take little longer than one.
void BlowFishExpandKeyPair(const std::uint8_t* key_a, std::size_t length_a, BlowFishKeySchedule& a,
                           const std::uint8_t* key_b, std::size_t length_b,
                           BlowFishKeySchedule& b) noexcept;

// `count` blocks in place under one schedule, block k at data + k * stride.
void BlowFishEncryptBlocks(const BlowFishKeySchedule& schedule, std::uint8_t* data,
                           std::size_t stride, std::size_t count) noexcept;
void BlowFishDecryptBlocks(const BlowFishKeySchedule& schedule, std::uint8_t* data,
                           std::size_t stride, std::size_t count) noexcept;

}  // namespace velt
