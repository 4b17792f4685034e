// AES constant tables, built at compile time from the field arithmetic of
// GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1. Words are written with
// the first byte of a column in the most significant position.
#pragma once

#include <array>
#include <cstdint>

namespace velt::aes {

using Table = std::array<std::uint32_t, 256>;

constexpr std::uint8_t XTime(std::uint8_t x) noexcept {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0x00));
}

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) noexcept {
  std::uint8_t r = 0;
  while (b != 0) {
    if ((b & 1) != 0) r = static_cast<std::uint8_t>(r ^ a);
    a = XTime(a);
    b = static_cast<std::uint8_t>(b >> 1);
  }
  return r;
}

// The multiplicative inverse as x^254 (x^255 = 1 for x != 0; 0 maps to 0),
// by square and multiply: a few multiplications rather than a search, which
// keeps the compile-time evaluation within every compiler's step limit.
constexpr std::uint8_t Inverse(std::uint8_t x) noexcept {
  std::uint8_t result = 1;
  std::uint8_t power = x;
  for (unsigned e = 254; e != 0; e >>= 1) {
    if ((e & 1) != 0) result = Mul(result, power);
    power = Mul(power, power);
  }
  return result;
}

// The S-box: the multiplicative inverse followed by the affine map.
constexpr std::array<std::uint8_t, 256> MakeSBox() noexcept {
  std::array<std::uint8_t, 256> s{};
  for (unsigned x = 0; x < 256; ++x) {
    const unsigned b = Inverse(static_cast<std::uint8_t>(x));
    unsigned v = b ^ ((b << 1) | (b >> 7)) ^ ((b << 2) | (b >> 6)) ^ ((b << 3) | (b >> 5)) ^
                 ((b << 4) | (b >> 4)) ^ 0x63;
    s[x] = static_cast<std::uint8_t>(v & 0xFF);
  }
  return s;
}

inline constexpr std::array<std::uint8_t, 256> kSBox = MakeSBox();

constexpr std::array<std::uint8_t, 256> MakeInvSBox() noexcept {
  std::array<std::uint8_t, 256> si{};
  for (unsigned x = 0; x < 256; ++x) si[kSBox[x]] = static_cast<std::uint8_t>(x);
  return si;
}

inline constexpr std::array<std::uint8_t, 256> kInvSBox = MakeInvSBox();

constexpr std::uint32_t Word(std::uint8_t b3, std::uint8_t b2, std::uint8_t b1,
                             std::uint8_t b0) noexcept {
  return (std::uint32_t{b3} << 24) | (std::uint32_t{b2} << 16) | (std::uint32_t{b1} << 8) |
         std::uint32_t{b0};
}

constexpr std::uint32_t RotateRight(std::uint32_t w, unsigned n) noexcept {
  return (w >> n) | (w << (32 - n));
}

// A table of words f(x), rotated right by `rotation` bits.
template <typename F>
constexpr Table MakeTable(F f, unsigned rotation) noexcept {
  Table t{};
  for (unsigned x = 0; x < 256; ++x) {
    const std::uint32_t w = f(static_cast<std::uint8_t>(x));
    t[x] = rotation == 0 ? w : RotateRight(w, rotation);
  }
  return t;
}

constexpr std::uint32_t Te0Word(std::uint8_t x) noexcept {
  const std::uint8_t s = kSBox[x];
  return Word(Mul(s, 2), s, s, Mul(s, 3));
}
constexpr std::uint32_t Td0Word(std::uint8_t x) noexcept {
  const std::uint8_t s = kInvSBox[x];
  return Word(Mul(s, 14), Mul(s, 9), Mul(s, 13), Mul(s, 11));
}
constexpr std::uint32_t InvMixWord(std::uint8_t x) noexcept {
  return Word(Mul(x, 14), Mul(x, 9), Mul(x, 13), Mul(x, 11));
}

// Encryption round tables.
inline constexpr Table kTe0 = MakeTable(Te0Word, 0);
inline constexpr Table kTe1 = MakeTable(Te0Word, 8);
inline constexpr Table kTe2 = MakeTable(Te0Word, 16);
inline constexpr Table kTe3 = MakeTable(Te0Word, 24);

// Decryption round tables (equivalent inverse cipher).
inline constexpr Table kTd0 = MakeTable(Td0Word, 0);
inline constexpr Table kTd1 = MakeTable(Td0Word, 8);
inline constexpr Table kTd2 = MakeTable(Td0Word, 16);
inline constexpr Table kTd3 = MakeTable(Td0Word, 24);

// S(x) in byte position 0 (least significant) to 3: the last encryption round
// and the key expansion.
inline constexpr Table kSBoxPos0 =
    MakeTable([](std::uint8_t x) { return Word(0, 0, 0, kSBox[x]); }, 0);
inline constexpr Table kSBoxPos1 =
    MakeTable([](std::uint8_t x) { return Word(0, 0, kSBox[x], 0); }, 0);
inline constexpr Table kSBoxPos2 =
    MakeTable([](std::uint8_t x) { return Word(0, kSBox[x], 0, 0); }, 0);
inline constexpr Table kSBoxPos3 =
    MakeTable([](std::uint8_t x) { return Word(kSBox[x], 0, 0, 0); }, 0);

// The inverse S-box in all four bytes: the last decryption round masks the
// byte it needs.
inline constexpr Table kInvSBoxWide = MakeTable(
    [](std::uint8_t x) { return Word(kInvSBox[x], kInvSBox[x], kInvSBox[x], kInvSBox[x]); }, 0);

// InvMixColumns of one byte in each column position: the decryption key
// schedule.
inline constexpr Table kInvMix0 = MakeTable(InvMixWord, 0);
inline constexpr Table kInvMix1 = MakeTable(InvMixWord, 8);
inline constexpr Table kInvMix2 = MakeTable(InvMixWord, 16);
inline constexpr Table kInvMix3 = MakeTable(InvMixWord, 24);

// Round constants, in the most significant byte.
inline constexpr std::array<std::uint32_t, 10> kRoundConstants = {
    0x01000000u, 0x02000000u, 0x04000000u, 0x08000000u, 0x10000000u,
    0x20000000u, 0x40000000u, 0x80000000u, 0x1B000000u, 0x36000000u};

static_assert(kSBox[0x00] == 0x63 && kSBox[0x53] == 0xED && kSBox[0xFF] == 0x16);
static_assert(kInvSBox[0x63] == 0x00);
static_assert(kTe0[0] == 0xC66363A5u);
static_assert(kTd0[0] == 0x51F4A750u);

}  // namespace velt::aes
