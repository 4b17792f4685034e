#include "random/random_bytes.h"

#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_tables.h"
#include "digest/sha256.h"
#include "support/endian.h"
#include "support/wipe.h"

namespace velt {

namespace {

std::uint32_t WriteDecimal(std::uint32_t value, char* out) noexcept {
  char digits[10];
  std::uint32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::uint32_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// FIPS 197 key expansion for a 256-bit key (Nk = 8, Nr = 14). Only the
// encryption words are used; the decryption words are left zero.
void ExpandAES256Key(const std::uint8_t key[32], AESKeySchedule& schedule) noexcept {
  std::uint32_t* w = schedule.encrypt;
  for (int i = 0; i < 8; ++i) w[i] = LoadBE32(key + 4 * i);
  for (int i = 8; i < 60; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % 8 == 0) {
      t = AESSubRotWord(t) ^ aes::kRoundConstants[static_cast<unsigned>(i / 8 - 1)];
    } else if (i % 8 == 4) {
      t = AESSubRotWord(RotR32(t, 8));  // SubWord alone
    }
    w[i] = w[i - 8] ^ t;
  }
  std::memset(schedule.decrypt, 0, sizeof schedule.decrypt);
  schedule.rounds = 14;
}

// Adds one to the 16-byte little-endian counter.
void Increment(std::uint8_t counter[16]) noexcept {
  for (int i = 0; i < 16; ++i) {
    if (++counter[i] != 0) break;
  }
}

}  // namespace

std::uint32_t TimeText(const UtcTime& time, char out[kTimeTextLimit]) noexcept {
  const std::uint32_t fields[] = {time.millisecond, time.second, time.minute, time.hour,
                                  time.day,         time.month,  time.year};
  std::uint32_t length = 0;
  for (const std::uint32_t field : fields) length += WriteDecimal(field, out + length);
  return length;
}

CryptStatus RandomBytesAt(const char* seed, std::uint32_t n, const UtcTime& time,
                          std::uint8_t* out) noexcept {
  if (n == 0) return STATUS_BAD_LENGTH;

  // Entropy text: the seed (at most 128 bytes) followed by the time text. At
  // most 198 bytes, so its length fits in the one byte fed before it.
  std::uint8_t entropy[kRandomSeedLimit + kTimeTextLimit];
  std::uint32_t length = 0;
  while (length < kRandomSeedLimit && seed[length] != '\0') {
    entropy[length] = static_cast<std::uint8_t>(seed[length]);
    ++length;
  }
  length += TimeText(time, reinterpret_cast<char*>(entropy) + length);

  // Pool, fed once.
  SHA256State state;
  const std::uint8_t header[2] = {0x00, static_cast<std::uint8_t>(length)};
  std::uint8_t pool[32];
  SHA256Init(state);
  SHA256Process(state, header, 2);
  SHA256Process(state, entropy, length);
  SHA256Done(state, pool);

  // Reseed: the key is the hash of a zero key followed by the pool digest.
  const std::uint8_t zero_key[32] = {};
  std::uint8_t key[32];
  SHA256Init(state);
  SHA256Process(state, zero_key, 32);
  SHA256Process(state, pool, 32);
  SHA256Done(state, key);

  AESKeySchedule schedule;
  ExpandAES256Key(key, schedule);

  // Counter mode from 1; the blocks are staged one at a time and only the
  // bytes asked for are delivered.
  std::uint8_t counter[16] = {};
  Increment(counter);
  std::uint8_t block[16];
  for (std::uint32_t done = 0; done < n;) {
    AESEncryptWithSchedule(schedule, counter, block);
    Increment(counter);
    const std::uint32_t take = n - done < 16 ? n - done : 16;
    std::memcpy(out + done, block, take);
    done += take;
  }

  SecureWipe(entropy, sizeof entropy);
  WipeRecord(state);
  SecureWipe(pool, sizeof pool);
  SecureWipe(key, sizeof key);
  WipeRecord(schedule);
  SecureWipe(block, sizeof block);
  SecureWipe(counter, sizeof counter);
  return STATUS_OK;
}

CryptStatus RandomBytes(const char* seed, std::uint32_t n, std::uint8_t* out) noexcept {
  return RandomBytesAt(seed, n, ReadUtcClock(), out);
}

}  // namespace velt
