/*
 * Lays out a text and its counting padding in one buffer.
 */
#include "text/block_text.h"

namespace velt {

void PadPlainText(const std::uint8_t* text, std::size_t length, std::uint8_t* padded,
                  std::size_t padded_length) noexcept {
  // memcpy must not get a null pointer, even for zero bytes.
  if (length > 0) std::memcpy(padded, text, length);
  for (std::size_t p = length; p < padded_length; ++p) {
    padded[p] = static_cast<std::uint8_t>(p - length);
  }
}

}  // namespace velt
