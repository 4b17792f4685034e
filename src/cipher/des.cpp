#include "cipher/des.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "interface/hex.h"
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

template <DESForm Form>
constexpr const std::array<std::uint8_t, 48>& PC2() {
  return Form == DESForm::kVariant ? kPC2Variant : kPC2;
}

// ---- bit arrays ----------------------------------------------------------------

// The weight of entry t among the `width` entries that hold one value: the
// variant puts the least significant bit first, DES the most significant.
template <DESForm Form>
constexpr unsigned Weight(unsigned t, unsigned width) {
  return Form == DESForm::kVariant ? t : width - 1 - t;
}

// Spreads a `width`-bit value over `width` entries.
template <DESForm Form>
void Scatter(unsigned value, unsigned width, std::uint8_t* bits) noexcept {
  for (unsigned t = 0; t < width; ++t) {
    bits[t] = static_cast<std::uint8_t>((value >> Weight<Form>(t, width)) & 1u);
  }
}

// Reads a `width`-bit value back from `width` entries.
template <DESForm Form>
unsigned Gather(const std::uint8_t* bits, unsigned width) noexcept {
  unsigned value = 0;
  for (unsigned t = 0; t < width; ++t)
    value |= static_cast<unsigned>(bits[t]) << Weight<Form>(t, width);
  return value;
}

template <DESForm Form>
void BytesToBits(const std::uint8_t bytes[8], std::uint8_t bits[64]) noexcept {
  for (unsigned j = 0; j < 8; ++j) Scatter<Form>(bytes[j], 8, bits + 8 * j);
}

// out[i] = in[table[i]] for every entry of the table.
template <std::size_t N>
void Permute(const std::array<std::uint8_t, N>& table, const std::uint8_t* in,
             std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < N; ++i) out[i] = in[table[i]];
}

// Rotates a 28-entry half left by `places`: entry i moves to i - places and
// the first entries move to the end.
void RotateHalf(std::uint8_t half[28], unsigned places) noexcept {
  for (unsigned step = 0; step < places; ++step) {
    const std::uint8_t first = half[0];
    for (unsigned i = 0; i + 1 < 28; ++i) half[i] = half[i + 1];
    half[27] = first;
  }
}

// ---- round function ------------------------------------------------------------

// F(R, K): expansion, key mixing, the eight S-boxes, P.
template <DESForm Form>
void RoundFunction(const std::uint8_t right[32], const std::uint8_t subkey[48],
                   std::uint8_t out[32]) noexcept {
  struct {
    std::uint8_t expanded[48];
    std::uint8_t substituted[32];
  } work;
  Permute(kE, right, work.expanded);
  for (unsigned i = 0; i < 48; ++i) work.expanded[i] ^= subkey[i];
  for (unsigned g = 0; g < 8; ++g) {
    const std::uint8_t* b = work.expanded + 6 * g;
    // DES takes the row from the outer bits b0 b5 and the column from b1 to
    // b4, most significant first; the variant reads both the other way round.
    const unsigned row = Form == DESForm::kVariant ? 2u * b[5] + b[0] : 2u * b[0] + b[5];
    const unsigned column = Gather<Form>(b + 1, 4);
    Scatter<Form>(kSBoxes[g][16 * row + column], 4, work.substituted + 4 * g);
  }
  Permute(kP, work.substituted, out);
  WipeRecord(work);
}

// IP, the sixteen rounds (subkeys K1 to K16, or K16 to K1 when decrypting),
// IP-1; in place on a 64-entry block.
template <DESForm Form>
void Rounds(std::uint8_t block[64], const DESKeySchedule& schedule, bool decrypting) noexcept {
  struct {
    std::uint8_t halves[64];  // L then R
    std::uint8_t f[32];
  } work;
  Permute(kIP, block, work.halves);
  std::uint8_t* left = work.halves;
  std::uint8_t* right = work.halves + 32;
  for (unsigned round = 0; round < 16; ++round) {
    const std::uint8_t* subkey = schedule.subkeys[decrypting ? 15 - round : round];
    RoundFunction<Form>(right, subkey, work.f);
    for (unsigned i = 0; i < 32; ++i) left[i] ^= work.f[i];
    if (round < 15) std::swap_ranges(left, left + 32, right);  // no exchange after the last
  }
  Permute(kIPInverse, work.halves, block);
  WipeRecord(work);
}

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

// ---- key schedule and block functions ------------------------------------------

template <DESForm Form>
void DESExpandKey(const std::uint8_t key[8], DESKeySchedule& schedule) noexcept {
  struct {
    std::uint8_t key[64];
    std::uint8_t cd[56];  // C is entries 0 to 27, D entries 28 to 55
  } work;
  BytesToBits<Form>(key, work.key);
  Permute(kPC1, work.key, work.cd);
  for (unsigned r = 0; r < 16; ++r) {
    RotateHalf(work.cd, kShifts[r]);
    RotateHalf(work.cd + 28, kShifts[r]);
    Permute(PC2<Form>(), work.cd, schedule.subkeys[r]);
  }
  WipeRecord(work);
}

template <DESForm Form>
void DESEncryptBlock(const std::uint8_t in[8], const DESKeySchedule& schedule,
                     char out[16]) noexcept {
  std::uint8_t block[64];
  BytesToBits<Form>(in, block);
  Rounds<Form>(block, schedule, false);
  // Each character is the digit of four bits, in the form's bit order.
  for (unsigned m = 0; m < 16; ++m) out[m] = kDigits[Gather<Form>(block + 4 * m, 4)];
  WipeRecord(block);
}

template <DESForm Form>
void DESDecryptBlock(const char in[16], const DESKeySchedule& schedule,
                     std::uint8_t out[8]) noexcept {
  std::uint8_t block[64];
  for (unsigned m = 0; m < 16; ++m) {
    Scatter<Form>(HexNibble(static_cast<std::uint8_t>(in[m])), 4, block + 4 * m);
  }
  Rounds<Form>(block, schedule, true);
  for (unsigned j = 0; j < 8; ++j)
    out[j] = static_cast<std::uint8_t>(Gather<Form>(block + 8 * j, 8));
  WipeRecord(block);
}

template void DESExpandKey<DESForm::kVariant>(const std::uint8_t*, DESKeySchedule&) noexcept;
template void DESExpandKey<DESForm::kStandard>(const std::uint8_t*, DESKeySchedule&) noexcept;
template void DESEncryptBlock<DESForm::kVariant>(const std::uint8_t*, const DESKeySchedule&,
                                                 char*) noexcept;
template void DESEncryptBlock<DESForm::kStandard>(const std::uint8_t*, const DESKeySchedule&,
                                                  char*) noexcept;
template void DESDecryptBlock<DESForm::kVariant>(const char*, const DESKeySchedule&,
                                                 std::uint8_t*) noexcept;
template void DESDecryptBlock<DESForm::kStandard>(const char*, const DESKeySchedule&,
                                                  std::uint8_t*) noexcept;

}  // namespace velt
