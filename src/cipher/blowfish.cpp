#include "cipher/blowfish.h"

#include "cipher/blowfish_tables.h"
#include "support/endian.h"

namespace velt {

namespace {

constexpr int kRounds = 16;

std::uint32_t F(const BlowFishKeySchedule& ks, std::uint32_t x) noexcept {
  const auto a = static_cast<std::uint8_t>(x >> 24);
  const auto b = static_cast<std::uint8_t>(x >> 16);
  const auto c = static_cast<std::uint8_t>(x >> 8);
  const auto d = static_cast<std::uint8_t>(x);
  return ((ks.s[0][a] + ks.s[1][b]) ^ ks.s[2][c]) + ks.s[3][d];
}

// The sixteen rounds on the two halves, P1 ... P18 in order.
void EncryptHalves(const BlowFishKeySchedule& ks, std::uint32_t& left,
                   std::uint32_t& right) noexcept {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < kRounds; ++i) {
    l ^= ks.p[i];
    r ^= F(ks, l);
    const std::uint32_t t = l;
    l = r;
    r = t;
  }
  // Undo the last exchange, then the output whitening.
  const std::uint32_t t = l;
  l = r;
  r = t;
  r ^= ks.p[kRounds];
  l ^= ks.p[kRounds + 1];
  left = l;
  right = r;
}

// The same rounds with the P entries taken from P18 down to P1.
void DecryptHalves(const BlowFishKeySchedule& ks, std::uint32_t& left,
                   std::uint32_t& right) noexcept {
  std::uint32_t l = left, r = right;
  for (int i = kRounds + 1; i > 1; --i) {
    l ^= ks.p[i];
    r ^= F(ks, l);
    const std::uint32_t t = l;
    l = r;
    r = t;
  }
  const std::uint32_t t = l;
  l = r;
  r = t;
  r ^= ks.p[1];
  l ^= ks.p[0];
  left = l;
  right = r;
}

}  // namespace

void BlowFishExpandKey(const std::uint8_t* key, std::size_t length,
                       BlowFishKeySchedule& schedule) noexcept {
  // Key bytes are read cyclically, four to a big-endian word, one word per P
  // entry: exactly 72 reads, so only the first 72 bytes can take part.
  std::size_t next = 0;
  for (int i = 0; i < kRounds + 2; ++i) {
    std::uint32_t word = 0;
    for (int j = 0; j < 4; ++j) {
      std::uint8_t byte = 0;
      if (length != 0) {
        byte = key[next];
        next = next + 1 == length ? 0 : next + 1;
      }
      word = (word << 8) | byte;
    }
    schedule.p[i] = blowfish::kInitialP[i] ^ word;
  }
  for (int box = 0; box < 4; ++box) {
    for (int j = 0; j < 256; ++j) schedule.s[box][j] = blowfish::kInitialS[box][j];
  }

  // Replace P1 ... P18, then S1[0] ... S4[255], two words at a time, each
  // pair by the encryption of the previous one under the tables as they
  // stand: 9 + 512 = 521 encryptions.
  std::uint32_t l = 0, r = 0;
  for (int i = 0; i < kRounds + 2; i += 2) {
    EncryptHalves(schedule, l, r);
    schedule.p[i] = l;
    schedule.p[i + 1] = r;
  }
  for (int box = 0; box < 4; ++box) {
    for (int j = 0; j < 256; j += 2) {
      EncryptHalves(schedule, l, r);
      schedule.s[box][j] = l;
      schedule.s[box][j + 1] = r;
    }
  }
}

void BlowFishEncryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                          std::uint8_t out[8]) noexcept {
  std::uint32_t l = LoadBE32(in), r = LoadBE32(in + 4);
  EncryptHalves(schedule, l, r);
  StoreBE32(out, l);
  StoreBE32(out + 4, r);
}

void BlowFishDecryptBlock(const std::uint8_t in[8], const BlowFishKeySchedule& schedule,
                          std::uint8_t out[8]) noexcept {
  std::uint32_t l = LoadBE32(in), r = LoadBE32(in + 4);
  DecryptHalves(schedule, l, r);
  StoreBE32(out, l);
  StoreBE32(out + 4, r);
}

}  // namespace velt
