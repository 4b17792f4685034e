// The DES variant exactly as first written: every value a bit array, one byte
// per bit, every permutation a walk over its table. The tests keep it as the
// reference for the library's fast transform. With its three changes switched
// off (the standard form) it is plain DES, which checks its tables against
// published vectors and OpenSSL.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/des_tables.h"
#include "support/wipe.h"
#include "text/hex.h"

namespace velt::des_reference {

enum class DESForm : std::uint8_t {
  kVariant,   // the library's cipher
  kStandard,  // plain DES, most significant bit first: a check of the tables
};

// The sixteen subkeys K1 to K16 in that order, one byte per bit.
struct DESBitSchedule {
  std::uint8_t subkeys[16][48];
};

namespace {

// The published tables and the variant's PC-2 (cipher/des_tables.h).
using namespace velt::des_tables;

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
void Rounds(std::uint8_t block[64], const DESBitSchedule& schedule, bool decrypting) noexcept {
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

// ---- key schedule and block functions ------------------------------------------

template <DESForm Form = DESForm::kVariant>
void DESExpandKey(const std::uint8_t key[8], DESBitSchedule& schedule) noexcept {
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

template <DESForm Form = DESForm::kVariant>
void DESEncryptBlock(const std::uint8_t in[8], const DESBitSchedule& schedule,
                     char out[16]) noexcept {
  std::uint8_t block[64];
  BytesToBits<Form>(in, block);
  Rounds<Form>(block, schedule, false);
  // Each character is the digit of four bits, in the form's bit order.
  for (unsigned m = 0; m < 16; ++m) out[m] = kDigits[Gather<Form>(block + 4 * m, 4)];
  WipeRecord(block);
}

template <DESForm Form = DESForm::kVariant>
void DESDecryptBlock(const char in[16], const DESBitSchedule& schedule,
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

}  // namespace

}  // namespace velt::des_reference
