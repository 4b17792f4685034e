// AES block transform: table-driven, the key expanded inside every block call.
#pragma once

#include <cstdint>

namespace velt {

// Round keys of one call. Sized for a 256-bit key (60 words); a 128-bit key
// uses the first 44 words of each set and 10 rounds.
struct AESKeySchedule {
  std::uint32_t encrypt[60];
  std::uint32_t decrypt[60];
  std::int32_t rounds;
};

// SubWord(RotWord(t)) in one step from the byte-position S-box tables.
std::uint32_t AESSubRotWord(std::uint32_t t) noexcept;

// Fills both sets of round keys of a 128-bit key and sets 10 rounds.
void AESExpandKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept;

// Encrypts one block with the encryption words and round count of `schedule`
// (10 rounds for a 128-bit key, 14 for a 256-bit one).
void AESEncryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                            std::uint8_t out[16]) noexcept;
// Decrypts one block with the decryption words of a 128-bit schedule.
void AESDecryptWithSchedule(const AESKeySchedule& schedule, const std::uint8_t in[16],
                            std::uint8_t out[16]) noexcept;

// One block under a raw 16-byte key; the schedule is made and wiped inside.
void AESEncryptBlock(const std::uint8_t in[16], const std::uint8_t key[16],
                     std::uint8_t out[16]) noexcept;
void AESDecryptBlock(const std::uint8_t in[16], const std::uint8_t key[16],
                     std::uint8_t out[16]) noexcept;

}  // namespace velt
