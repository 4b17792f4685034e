#include "cipher/des.h"

#include <array>
#include <cstddef>

#include "interface/hex.h"
#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

// ---- tables ------------------------------------------------------------------
// The DES tables as FIPS 46-3 publishes them, with bit numbers counted from 1;
// the transform uses them counted from 0 (ZeroBased below). The rows are kept
// as published.

// clang-format off
constexpr std::uint8_t kIPNumbers[64] = {
    58, 50, 42, 34, 26, 18, 10,  2,
    60, 52, 44, 36, 28, 20, 12,  4,
    62, 54, 46, 38, 30, 22, 14,  6,
    64, 56, 48, 40, 32, 24, 16,  8,
    57, 49, 41, 33, 25, 17,  9,  1,
    59, 51, 43, 35, 27, 19, 11,  3,
    61, 53, 45, 37, 29, 21, 13,  5,
    63, 55, 47, 39, 31, 23, 15,  7,
};

constexpr std::uint8_t kIPInverseNumbers[64] = {
    40,  8, 48, 16, 56, 24, 64, 32,
    39,  7, 47, 15, 55, 23, 63, 31,
    38,  6, 46, 14, 54, 22, 62, 30,
    37,  5, 45, 13, 53, 21, 61, 29,
    36,  4, 44, 12, 52, 20, 60, 28,
    35,  3, 43, 11, 51, 19, 59, 27,
    34,  2, 42, 10, 50, 18, 58, 26,
    33,  1, 41,  9, 49, 17, 57, 25,
};

constexpr std::uint8_t kENumbers[48] = {
    32,  1,  2,  3,  4,  5,
     4,  5,  6,  7,  8,  9,
     8,  9, 10, 11, 12, 13,
    12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21,
    20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29,
    28, 29, 30, 31, 32,  1,
};

constexpr std::uint8_t kPNumbers[32] = {
    16,  7, 20, 21,
    29, 12, 28, 17,
     1, 15, 23, 26,
     5, 18, 31, 10,
     2,  8, 24, 14,
    32, 27,  3,  9,
    19, 13, 30,  6,
    22, 11,  4, 25,
};

constexpr std::uint8_t kPC1Numbers[56] = {
    57, 49, 41, 33, 25, 17,  9,
     1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27,
    19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,
     7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29,
    21, 13,  5, 28, 20, 12,  4,
};

constexpr std::uint8_t kPC2Numbers[48] = {
    14, 17, 11, 24,  1,  5,
     3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8,
    16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55,
    30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,
    46, 42, 50, 36, 29, 32,
};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1 to S8, each 4 rows of 16 columns, row after row.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};
// clang-format on

template <std::size_t N>
constexpr std::array<std::uint8_t, N> ZeroBased(const std::uint8_t (&numbers)[N]) {
  std::array<std::uint8_t, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = static_cast<std::uint8_t>(numbers[i] - 1);
  return table;
}

constexpr auto kIP = ZeroBased(kIPNumbers);
constexpr auto kIPInverse = ZeroBased(kIPInverseNumbers);
constexpr auto kE = ZeroBased(kENumbers);
constexpr auto kP = ZeroBased(kPNumbers);
constexpr auto kPC1 = ZeroBased(kPC1Numbers);
constexpr auto kPC2 = ZeroBased(kPC2Numbers);

// The variant's PC-2: entry 35 takes CD position 46 (which entry 28 takes
// too), and CD position 47 feeds no subkey.
constexpr auto kPC2Variant = [] {
  auto table = kPC2;
  table[35] = 46;
  return table;
}();
static_assert(kPC2[35] == 47 && kPC2[28] == 46);

// ---- combined tables ---------------------------------------------------------
// A permutation T of n entries (out[i] = in[T[i]]) on words: the OR, over the
// four-bit pieces c of the input, of Spread[c][piece]. Each entry holds the
// output bits that the four input bits of its piece feed.

template <std::size_t In, std::size_t N>
constexpr std::array<std::array<std::uint64_t, 16>, In / 4> Spread(
    const std::array<std::uint8_t, N>& table) {
  std::array<std::array<std::uint64_t, 16>, In / 4> spread{};
  for (std::size_t c = 0; c < In / 4; ++c) {
    for (unsigned v = 0; v < 16; ++v) {
      std::uint64_t out = 0;
      for (std::size_t i = 0; i < N; ++i) {
        const unsigned from = table[i];
        if (from / 4 == c && ((v >> (from % 4)) & 1u) != 0) out |= std::uint64_t{1} << i;
      }
      spread[c][v] = out;
    }
  }
  return spread;
}

constexpr auto kIPSpread = Spread<64>(kIP);
constexpr auto kIPInverseSpread = Spread<64>(kIPInverse);
constexpr auto kPC1Spread = Spread<64>(kPC1);

template <std::size_t Pieces>
inline std::uint64_t Apply(const std::array<std::array<std::uint64_t, 16>, Pieces>& spread,
                           std::uint64_t in) noexcept {
  std::uint64_t out = 0;
  for (std::size_t c = 0; c < Pieces; ++c) out |= spread[c][(in >> (4 * c)) & 15u];
  return out;
}

// Where subkey position i (group g = i / 6, bit t = i % 6) is kept in the
// 64-bit pair `even | odd << 32` of DESKeySchedule.
constexpr unsigned SubkeyBit(unsigned i) {
  const unsigned g = i / 6, t = i % 6;
  return (g % 2) * 32 + 8 * (g / 2) + t;
}

// PC-2 (the variant's) from one 7-bit piece of C (positions 0 to 27) or of D
// (28 to 55): kPC2Spread[piece][value] for pieces 0-3 of C and 4-7 of D.
constexpr std::array<std::array<std::uint64_t, 128>, 8> kPC2Spread = [] {
  std::array<std::array<std::uint64_t, 128>, 8> spread{};
  for (unsigned piece = 0; piece < 8; ++piece) {
    for (unsigned v = 0; v < 128; ++v) {
      std::uint64_t out = 0;
      for (unsigned i = 0; i < 48; ++i) {
        const unsigned from = kPC2Variant[i];
        if (from / 7 == piece && ((v >> (from % 7)) & 1u) != 0) {
          out |= std::uint64_t{1} << SubkeyBit(i);
        }
      }
      spread[piece][v] = out;
    }
  }
  return spread;
}();

// S-box group g with its six expanded bits b0 (bit 0 of the index) to b5, the
// variant's order: row 2*b5 + b0, column 8*b4 + 4*b3 + 2*b2 + b1, result bits
// written least significant first; then P. Each entry is P's output word for
// that group's four bits alone.
constexpr std::array<std::array<std::uint32_t, 64>, 8> kSP = [] {
  std::array<std::array<std::uint32_t, 64>, 8> sp{};
  for (unsigned g = 0; g < 8; ++g) {
    for (unsigned x = 0; x < 64; ++x) {
      const unsigned row = 2 * ((x >> 5) & 1u) + (x & 1u);
      const unsigned column = (x >> 1) & 15u;
      const unsigned v = kSBoxes[g][16 * row + column];
      std::uint32_t out = 0;
      for (unsigned i = 0; i < 32; ++i) {
        const unsigned from = kP[i];
        if (from / 4 == g && ((v >> (from % 4)) & 1u) != 0) out |= std::uint32_t{1} << i;
      }
      sp[g][x] = out;
    }
  }
  return sp;
}();

// E's groups are consecutive positions: group g takes R positions 4g - 1 to
// 4g + 4 (mod 32). Rotated left by one, R has the even groups at bits 8h to
// 8h + 5; rotated right by three, the odd ones.
static_assert(kE[0] == 31 && kE[6] == 3 && kE[47] == 0);

inline std::uint32_t F(std::uint32_t r, std::uint32_t even_key, std::uint32_t odd_key) noexcept {
  const std::uint32_t u = RotL32(r, 1) ^ even_key;
  const std::uint32_t v = RotR32(r, 3) ^ odd_key;
  return kSP[0][u & 63u] ^ kSP[2][(u >> 8) & 63u] ^ kSP[4][(u >> 16) & 63u] ^
         kSP[6][(u >> 24) & 63u] ^ kSP[1][v & 63u] ^ kSP[3][(v >> 8) & 63u] ^
         kSP[5][(v >> 16) & 63u] ^ kSP[7][(v >> 24) & 63u];
}

constexpr std::uint32_t kHalfMask = (1u << 28) - 1;

// "Rotate left" moves the entry at position i to i - s: bits shift down.
inline std::uint32_t RotateHalf(std::uint32_t half, unsigned s) noexcept {
  return ((half >> s) | (half << (28 - s))) & kHalfMask;
}

// IP, sixteen rounds, IP-1 on N blocks side by side. L = positions 0-31 of
// IP's output, R = 32-63; L ^= F(R, K) and an exchange after every round but
// the last.
template <bool Encrypt, std::size_t N>
inline void Transform(const DESKeySchedule& ks, std::uint64_t (&block)[N]) noexcept {
  std::uint32_t l[N], r[N];
  for (std::size_t j = 0; j < N; ++j) {
    const std::uint64_t x = Apply(kIPSpread, block[j]);
    l[j] = static_cast<std::uint32_t>(x);
    r[j] = static_cast<std::uint32_t>(x >> 32);
  }
  for (int round = 0; round < 16; round += 2) {
    const int a = Encrypt ? round : 15 - round;
    const int b = Encrypt ? round + 1 : 14 - round;
    for (std::size_t j = 0; j < N; ++j) {
      l[j] ^= F(r[j], ks.even[a], ks.odd[a]);
      r[j] ^= F(l[j], ks.even[b], ks.odd[b]);
    }
  }
  // Sixteen rounds with fifteen exchanges: L and R end up the other way round.
  for (std::size_t j = 0; j < N; ++j) {
    block[j] = Apply(kIPInverseSpread, (std::uint64_t{l[j]} << 32) | r[j]);
  }
}

template <bool Encrypt>
void RunBlocks(const DESKeySchedule& ks, std::uint8_t* data, std::size_t stride,
               std::size_t count) noexcept {
  constexpr std::size_t kLanes = 2;
  std::size_t k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    std::uint64_t blocks[kLanes];
    for (std::size_t j = 0; j < kLanes; ++j) blocks[j] = LoadLE64(data + (k + j) * stride);
    Transform<Encrypt, kLanes>(ks, blocks);
    for (std::size_t j = 0; j < kLanes; ++j) StoreLE64(data + (k + j) * stride, blocks[j]);
  }
  for (; k < count; ++k) {
    std::uint64_t block[1] = {LoadLE64(data + k * stride)};
    Transform<Encrypt, 1>(ks, block);
    StoreLE64(data + k * stride, block[0]);
  }
}

}  // namespace

// ---- key schedule and block functions ------------------------------------------

void DESExpandKey(const std::uint8_t key[8], DESKeySchedule& schedule) noexcept {
  const std::uint64_t cd = Apply(kPC1Spread, LoadLE64(key));
  std::uint32_t c = static_cast<std::uint32_t>(cd) & kHalfMask;
  std::uint32_t d = static_cast<std::uint32_t>(cd >> 28) & kHalfMask;
  for (int r = 0; r < 16; ++r) {
    c = RotateHalf(c, kShifts[r]);
    d = RotateHalf(d, kShifts[r]);
    const std::uint64_t k = kPC2Spread[0][c & 127u] | kPC2Spread[1][(c >> 7) & 127u] |
                            kPC2Spread[2][(c >> 14) & 127u] | kPC2Spread[3][c >> 21] |
                            kPC2Spread[4][d & 127u] | kPC2Spread[5][(d >> 7) & 127u] |
                            kPC2Spread[6][(d >> 14) & 127u] | kPC2Spread[7][d >> 21];
    schedule.even[r] = static_cast<std::uint32_t>(k);
    schedule.odd[r] = static_cast<std::uint32_t>(k >> 32);
  }
}

void DESEncryptBits(const std::uint8_t in[8], const DESKeySchedule& schedule,
                    std::uint8_t out[8]) noexcept {
  std::uint64_t block[1] = {LoadLE64(in)};
  Transform<true, 1>(schedule, block);
  StoreLE64(out, block[0]);
}

void DESDecryptBits(const std::uint8_t in[8], const DESKeySchedule& schedule,
                    std::uint8_t out[8]) noexcept {
  std::uint64_t block[1] = {LoadLE64(in)};
  Transform<false, 1>(schedule, block);
  StoreLE64(out, block[0]);
}

void DESEncryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept {
  RunBlocks<true>(schedule, data, stride, count);
}

void DESDecryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept {
  RunBlocks<false>(schedule, data, stride, count);
}

void DESEncryptBlock(const std::uint8_t in[8], const DESKeySchedule& schedule,
                     char out[16]) noexcept {
  std::uint8_t bits[8];
  DESEncryptBits(in, schedule, bits);
  HexDigits<NibbleOrder::kLowFirst>(bits, 8, out);
  SecureWipe(bits, sizeof bits);
}

void DESDecryptBlock(const char in[16], const DESKeySchedule& schedule,
                     std::uint8_t out[8]) noexcept {
  std::uint8_t bits[8];
  HexBytes<NibbleOrder::kLowFirst>(in, 8, bits);
  DESDecryptBits(bits, schedule, out);
  SecureWipe(bits, sizeof bits);
}

}  // namespace velt
