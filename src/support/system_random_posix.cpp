#include <errno.h>
#include <sys/random.h>
#include <sys/types.h>

#include "support/system_random.h"

namespace velt {

bool SystemRandom(std::uint8_t* out, std::size_t size) noexcept {
  // getrandom blocks only until the kernel's pool is first initialised; it
  // may return fewer bytes than asked for, or be interrupted by a signal.
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace velt
