// The DES-variant block transform. Every value inside it is a bit array, one
// byte per bit, and every permutation is a walk over its table.
//
// The variant keeps the structure and the tables of DES and changes three
// things, in both directions alike:
//   1. bytes fill the bit arrays least significant bit first, and each output
//      digit is formed from four bits, the first of them its least
//      significant bit;
//   2. the S-box step reads each six-bit group and writes each four-bit result
//      in the reverse order;
//   3. PC-2 takes CD position 46 for its entry 35, where DES takes 47.
// The form is a template parameter of the internal transform so that the same
// code, with the three changes switched off, is plain DES and can be checked
// against any DES implementation. Only the variant is used by the library.
#pragma once

#include <cstdint>

namespace velt {

enum class DESForm : std::uint8_t {
  kVariant,   // the library's cipher
  kStandard,  // plain DES, most significant bit first: a check of the tables
};

// The sixteen subkeys K1 to K16 in that order, one byte per bit.
struct DESKeySchedule {
  std::uint8_t subkeys[16][48];
};

// Expands 8 key bytes. The most significant bit of every byte (the parity bit
// in plain DES) takes no part.
template <DESForm Form = DESForm::kVariant>
void DESExpandKey(const std::uint8_t key[8], DESKeySchedule& schedule) noexcept;

// Encrypts 8 bytes into 16 uppercase hexadecimal characters (no NUL). In the
// standard form the characters are the usual hexadecimal of the ciphertext.
template <DESForm Form = DESForm::kVariant>
void DESEncryptBlock(const std::uint8_t in[8], const DESKeySchedule& schedule,
                     char out[16]) noexcept;

// Decrypts 16 characters into 8 bytes. No character is rejected: each is read
// by the hexadecimal nibble arithmetic ('a'-'f' as 'A'-'F', 'G' as '0', ...).
template <DESForm Form = DESForm::kVariant>
void DESDecryptBlock(const char in[16], const DESKeySchedule& schedule,
                     std::uint8_t out[8]) noexcept;

extern template void DESExpandKey<DESForm::kVariant>(const std::uint8_t*, DESKeySchedule&) noexcept;
extern template void DESExpandKey<DESForm::kStandard>(const std::uint8_t*,
                                                      DESKeySchedule&) noexcept;
extern template void DESEncryptBlock<DESForm::kVariant>(const std::uint8_t*, const DESKeySchedule&,
                                                        char*) noexcept;
extern template void DESEncryptBlock<DESForm::kStandard>(const std::uint8_t*, const DESKeySchedule&,
                                                         char*) noexcept;
extern template void DESDecryptBlock<DESForm::kVariant>(const char*, const DESKeySchedule&,
                                                        std::uint8_t*) noexcept;
extern template void DESDecryptBlock<DESForm::kStandard>(const char*, const DESKeySchedule&,
                                                         std::uint8_t*) noexcept;

}  // namespace velt
