// The DES-variant block transform: the structure and the tables of DES with
// three changes, in both directions alike:
//   1. bytes fill the bit arrays least significant bit first, and each output
//      digit is formed from four bits, the first of them its least
//      significant bit;
//   2. the S-box step reads each six-bit group and writes each four-bit result
//      in the reverse order;
//   3. PC-2 takes CD position 46 for its entry 35, where DES takes 47.
//
// The bit arrays are held as machine words: bit p of a word is position p of
// its array, so the block's bytes are one little-endian 64-bit word. The
// permutations are combined tables indexed by four bits of their input (built
// at compile time from the published tables); the round function is eight
// look-ups in tables that join each S-box, the variant's bit orders and P.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// The sixteen subkeys K1 to K16 in that order. Subkey bits are kept where the
// round function meets them: the six bits of S-box group 2h at bits 8h to
// 8h + 5 of `even`, those of group 2h + 1 at the same bits of `odd`.
struct DESKeySchedule {
  std::uint32_t even[16];
  std::uint32_t odd[16];
};

// Expands 8 key bytes. The most significant bit of every byte takes no part.
void DESExpandKey(const std::uint8_t key[8], DESKeySchedule& schedule) noexcept;

// `count` blocks in place under one schedule, block k at data + k * stride.
void DESEncryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept;
void DESDecryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept;

}  // namespace velt
