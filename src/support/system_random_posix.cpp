#include <errno.h>
#include <sys/random.h>
#include <sys/types.h>
#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

#include "support/system_random.h"

namespace velt {

bool SystemRandom(std::uint8_t* out, std::size_t size) noexcept {
#if defined(__EMSCRIPTEN__)
  // WebAssembly: getentropy, which the host answers from its own
  // cryptographic source (crypto.getRandomValues); at most 256 bytes a call.
  while (size > 0) {
    const std::size_t chunk = size < 256 ? size : 256;
    if (getentropy(out, chunk) != 0) return false;
    out += chunk;
    size -= chunk;
  }
  return true;
#else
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
#endif
}

}  // namespace velt
