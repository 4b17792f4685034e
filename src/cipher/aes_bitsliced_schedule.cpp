// The bitsliced AES's key schedules, run on the bit planes for every lane of
// a batch at once.
#include "cipher/aes_bitsliced_core.h"
#include "support/wipe.h"

namespace velt::aes_bitsliced {

namespace {

// Each lane's key is laid out like a block; a round key comes from the one
// before it as FIPS 197 has it, for every lane at once: the S-box over the
// planes (of which column 3 is kept), the rows turned for RotWord, column 3
// copied into every column, the round constant into row 0, and every column
// XORed with those before it.

constexpr std::uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                              0x20, 0x40, 0x80, 0x1B, 0x36};

// ColumnPrefix: column c of every row becomes the XOR of columns 0 .. c.
// Column3To<C>: column 3 of every row moved to column C, the others zero.
// SpreadColumn<C>: column C of every row copied into all four columns.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
// On 16-bit parts, one per row, the shifts need no masks, and the copies are
// a multiplication of the nibble by 0x1111.
inline Word ColumnPrefix(Word x) noexcept {
  Halves h = reinterpret_cast<Halves>(x);
  h ^= h << 4;
  return reinterpret_cast<Word>(h ^ (h << 8));
}
template <unsigned C>
inline Word Column3To(Word x) noexcept {
  return reinterpret_cast<Word>((reinterpret_cast<Halves>(x) >> 12) << (4 * C));
}
template <unsigned C>
inline Word SpreadColumn(Word x) noexcept {
  const Halves h = (reinterpret_cast<Halves>(x) << (12 - 4 * C)) >> 12;
  return reinterpret_cast<Word>(
      h * Halves{0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111});
}
#else
inline Word ColumnPrefix(Word x) noexcept {
  x ^= (x << 4) & Splat(0xFFF0FFF0FFF0FFF0ull);
  return x ^ ((x << 8) & Splat(0xFF00FF00FF00FF00ull));
}
template <unsigned C>
inline Word Column3To(Word x) noexcept {
  return (x & Splat(0xF000F000F000F000ull)) >> (4 * (3 - C));
}
template <unsigned C>
inline Word SpreadColumn(Word x) noexcept {
  Word t = (x >> (4 * C)) & Splat(0x000F000F000F000Full);
  t |= t << 4;
  return t | (t << 8);
}
#endif

inline Word SpreadColumn3(Word x) noexcept {
  return SpreadColumn<3>(x);
}

// The next round key of `key` (in place) from `source`, whose column 3 is
// put through the S-box, RotWord when `rotate`, and the round constant.
inline void NextRoundKey(Word key[8], const Word source[8], bool rotate,
                         std::uint8_t constant) noexcept {
  Word s[8];
  for (int i = 0; i < 8; ++i) s[i] = source[i];
  SubBytes(s);
  for (int i = 0; i < 8; ++i) {
    Word t = SpreadColumn3(s[i]);
    if (rotate) t = RotR16(t);
    if ((constant >> i) & 1) t ^= Splat(0x000000000000FFFFull);
    key[i] = ColumnPrefix(key[i]) ^ t;
  }
}

// One round of the AES-128 schedules of up to four batches: their keys'
// columns 3 share one S-box, each moved into a column of its own.
template <unsigned C>
inline void NextKeyOfGroup(Word key[8], const Word s[8], std::uint8_t constant) noexcept {
  for (int i = 0; i < 8; ++i) {
    Word t = RotR16(SpreadColumn<C>(s[i]));
    if ((constant >> i) & 1) t ^= Splat(0x000000000000FFFFull);
    key[i] = ColumnPrefix(key[i]) ^ t;
  }
}

}  // namespace

void Expand128(Schedule* const* ks, std::size_t groups, const std::size_t* lanes,
               const std::uint8_t* const keys[][kLanes]) noexcept {
  Word k[4][8];
  for (std::size_t g = 0; g < groups; ++g) {
    Load(k[g], lanes[g], [&](std::size_t j) { return keys[g][j]; });
    for (int i = 0; i < 8; ++i) ks[g]->keys[0][i] = k[g][i];
  }
  Word s[8];
  for (int r = 1; r <= 10; ++r) {
    for (int i = 0; i < 8; ++i) {
      Word packed = Column3To<0>(k[0][i]);
      if (groups > 1) packed |= Column3To<1>(k[1][i]);
      if (groups > 2) packed |= Column3To<2>(k[2][i]);
      if (groups > 3) packed |= Column3To<3>(k[3][i]);
      s[i] = packed;
    }
    SubBytes(s);
    const std::uint8_t constant = kRoundConstants[r - 1];
    NextKeyOfGroup<0>(k[0], s, constant);
    if (groups > 1) NextKeyOfGroup<1>(k[1], s, constant);
    if (groups > 2) NextKeyOfGroup<2>(k[2], s, constant);
    if (groups > 3) NextKeyOfGroup<3>(k[3], s, constant);
    for (std::size_t g = 0; g < groups; ++g) {
      for (int i = 0; i < 8; ++i) ks[g]->keys[r][i] = k[g][i];
    }
  }
  SecureWipe(s, sizeof s);
  SecureWipe(k, sizeof k);
}

void Expand256(Schedule& ks, const std::uint8_t key[32]) noexcept {
  Word a[8], b[8];
  Load(a, kLanes, [&](std::size_t) { return key; });
  Load(b, kLanes, [&](std::size_t) { return key + 16; });
  for (int i = 0; i < 8; ++i) {
    ks.keys[0][i] = a[i];
    ks.keys[1][i] = b[i];
  }
  for (int j = 1; j <= 7; ++j) {
    NextRoundKey(a, b, true, kRoundConstants[j - 1]);
    for (int i = 0; i < 8; ++i) ks.keys[2 * j][i] = a[i];
    if (j == 7) break;
    NextRoundKey(b, a, false, 0);
    for (int i = 0; i < 8; ++i) ks.keys[2 * j + 1][i] = b[i];
  }
  SecureWipe(a, sizeof a);
  SecureWipe(b, sizeof b);
}

// Round r of encryption runs with its bytes r columns out (MixColumns with
// J = r), round key r laid out to match; decryption's step k, which uses
// round key rounds - k, runs k columns the other way.
void LayOutKeys(Schedule& ks, int rounds, bool encrypt) noexcept {
  for (int r = 0; r <= rounds; ++r) {
    ShiftRowsPower(ks.keys[r], encrypt ? (4 - r % 4) % 4 : (rounds - r) % 4);
    // The S-box constant of the rounds: encryption adds it after SubBytes,
    // decryption before InvSubBytes, and MixColumns and InvMixColumns keep a
    // column of four equal bytes as it is, so every round key but the first
    // takes it.
    if (r > 0) AddSBoxConstant(ks.keys[r]);
  }
}

}  // namespace velt::aes_bitsliced
