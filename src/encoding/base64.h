// Base64 text encoding: the standard alphabet with '=' padding, no line
// breaks. The decoder is strict about length, alphabet and where '=' stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/cpu.h"
#include "text/text.h"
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

// Which code runs the codec: sixteen characters at a time with SSSE3, or the
// portable code alone. Both give the same results.
enum class Base64Path : std::uint8_t { kAuto, kPortable, kSsse3 };

inline constexpr PathNeeds<Base64Path> kBase64Paths[] = {
    {Base64Path::kSsse3, cpu::kSsse3, "ssse3"},
    {Base64Path::kPortable, 0, "portable"},
};
constexpr std::span<const PathNeeds<Base64Path>> PathTable(Base64Path) noexcept {
  return kBase64Paths;
}

// 4 * ceil(L / 3) characters and a NUL; STATUS_BAD_LENGTH for the empty text.
CryptStatus Base64EncodeText(Text text, char* output, Base64Path path = Base64Path::kAuto) noexcept;

// 3L/4 - (number of trailing '=') bytes and a NUL. STATUS_BAD_LENGTH when L is
// below 4 or not a multiple of 4; STATUS_BAD_CHARACTER for the first character
// outside the alphabet or '=' out of place. All checks precede any allocation.
CryptStatus Base64DecodeText(Text text, char* output, Base64Path path = Base64Path::kAuto) noexcept;

// The checks of Base64DecodeText alone. On success `decoded` is the number of
// bytes the text decodes to.
CryptStatus Base64Validate(const std::uint8_t* text, std::size_t length, std::size_t& decoded,
                           Base64Path path = Base64Path::kAuto) noexcept;

// The SSSE3 path (base64_ssse3.cpp); call it only where
// Available(Base64Path::kSsse3), on x86 builds only. Each piece does a leading
// share of the work and returns how many input bytes (or characters) it took:
// the portable code does the rest.
// Encodes whole groups while 16 bytes remain to be read; a multiple of 12.
std::size_t Base64Ssse3Encode(const std::uint8_t* in, std::size_t length, char* out) noexcept;
// Checks 16 characters at a time; `checked` (a multiple of 16) were looked at.
bool Base64Ssse3AllAlphabet(const std::uint8_t* text, std::size_t length,
                            std::size_t& checked) noexcept;
// Decodes characters of the alphabet 16 at a time, writing 4 bytes past the
// 12 it keeps each time: the caller leaves at least 4 characters after
// `length` for the portable code.
std::size_t Base64Ssse3Decode(const std::uint8_t* in, std::size_t length,
                              std::uint8_t* out) noexcept;

}  // namespace velt
