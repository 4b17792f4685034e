#include "cipher/des.h"

#include <array>
#include <cstddef>

#include "cipher/des_tables.h"
#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

// The published tables and the variant's PC-2 (cipher/des_tables.h).
using namespace velt::des_tables;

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

void DESEncryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept {
  RunBlocks<true>(schedule, data, stride, count);
}

void DESDecryptBlocks(const DESKeySchedule& schedule, std::uint8_t* data, std::size_t stride,
                      std::size_t count) noexcept {
  RunBlocks<false>(schedule, data, stride, count);
}

}  // namespace velt
