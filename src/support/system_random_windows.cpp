#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "support/system_random.h"

namespace velt {

bool SystemRandom(std::uint8_t* out, std::size_t size) noexcept {
  // BCryptGenRandom takes a 32-bit count; larger requests go in pieces.
  while (size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    // An NTSTATUS below zero is an error.
    const NTSTATUS status = BCryptGenRandom(nullptr, out, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return false;
    out += piece;
    size -= piece;
  }
  return true;
}

}  // namespace velt
