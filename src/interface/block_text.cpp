/*
 * Each fill copies its input, then computes the tail bytes from position; input and output must
 * not overlap.
 */
#include "interface/block_text.h"

namespace velt {

void PadPlainText(const std::uint8_t* text, std::size_t length, std::uint8_t* padded,
                  std::size_t padded_length) noexcept {
  // Empty text may be null, which memcpy forbids even for zero bytes.
  if (length > 0) std::memcpy(padded, text, length);
  for (std::size_t p = length; p < padded_length; ++p) {
    padded[p] = static_cast<std::uint8_t>(p - length);
  }
}

void StretchKey(const std::uint8_t* key, std::size_t key_length, std::uint8_t* stretched,
                std::size_t working_length) noexcept {
  if (key_length > 0) std::memcpy(stretched, key, key_length);
  for (std::size_t p = key_length; p < working_length; ++p) {
    // For K = 5, p = 132 gives 0x80, p = 133 0xFF again.
    stretched[p] = StretchByte(p, key_length);
  }
  stretched[working_length] = 0;
}

}  // namespace velt
