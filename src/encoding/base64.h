// Base64 text encoding: the standard alphabet with '=' padding, no line
// breaks. The decoder is strict about length, alphabet and where '=' stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "velt_crypt.h"

namespace velt {

// The character at index v stands for the 6-bit value v.
inline constexpr char Base64Alphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline constexpr std::uint8_t kBase64Pad = 0xFE;      // '='
inline constexpr std::uint8_t kBase64Invalid = 0xFF;  // not a Base64 character

// Indexed by the character code as an unsigned byte: an alphabet character
// gives its value 0-63, '=' the pad marker, every other code kBase64Invalid.
inline constexpr std::array<std::uint8_t, 256> Base64DecodeMap = [] {
  std::array<std::uint8_t, 256> map{};
  for (auto& v : map) v = kBase64Invalid;
  for (std::uint8_t v = 0; v < 64; ++v) map[static_cast<unsigned char>(Base64Alphabet[v])] = v;
  map['='] = kBase64Pad;
  return map;
}();

// 4 * ceil(L / 3) characters and a NUL; STATUS_BAD_LENGTH for the empty text.
CryptStatus Base64EncodeText(const char* text, char* output) noexcept;

// 3L/4 - (number of trailing '=') bytes and a NUL. STATUS_BAD_LENGTH when L is
// below 4 or not a multiple of 4; STATUS_BAD_CHARACTER for the first character
// outside the alphabet or '=' out of place. All checks precede any allocation.
CryptStatus Base64DecodeText(const char* text, char* output) noexcept;

// The checks of Base64DecodeText alone. On success `decoded` is the number of
// bytes the text decodes to.
CryptStatus Base64Validate(const std::uint8_t* text, std::size_t length,
                           std::size_t& decoded) noexcept;

}  // namespace velt
