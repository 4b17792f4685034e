// AES block transform: table-driven, the key expanded inside every block call.
#pragma once

#include <cstddef>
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
// The encryption words alone, for a schedule that only encrypts.
void AESExpandEncryptKey(const std::uint8_t key[16], AESKeySchedule& schedule) noexcept;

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

// ---- many blocks under one key ------------------------------------------------
// The text interface runs every block that shares a key under one schedule.
// Two implementations give identical results: the table code above, and the
// processor's AES instructions where the CPU has them (chosen at run time).

enum class AESPath : std::uint8_t {
  kAuto,      // the processor's instructions when present, else the tables
  kTables,    // the table code, on every CPU
  kHardware,  // the processor's instructions; only where AESHardwareAvailable()
};

// True when this CPU has the AES instructions (and this build can use them).
bool AESHardwareAvailable() noexcept;

// Encrypts (or decrypts) `count` blocks under one 128-bit key: block k is read
// at in + k * in_stride and written at out + k * out_stride. `in` and `out`
// may be the same area with the same stride. The schedule is wiped inside.
void AESEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path = AESPath::kAuto) noexcept;
void AESDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in, std::size_t in_stride,
                      std::uint8_t* out, std::size_t out_stride, std::size_t count,
                      AESPath path = AESPath::kAuto) noexcept;

// The hardware implementations, in their own file compiled for the AES
// instructions; call them only where AESHardwareAvailable().
void AESHardwareEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                              std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                              std::size_t count) noexcept;
void AESHardwareDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                              std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                              std::size_t count) noexcept;

}  // namespace velt
