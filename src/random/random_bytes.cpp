#include "random/random_bytes.h"

#include <array>
#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_tables.h"
#include "digest/sha256.h"
#include "support/endian.h"
#include "support/wipe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Counter mode from 1 under the 256-bit key, with the table code: the blocks
// are staged one at a time and only the bytes asked for are delivered.
void CounterStreamTables(const std::uint8_t key[32], std::uint32_t n, std::uint8_t* out) noexcept {
  AESKeySchedule schedule;
  ExpandAES256Key(key, schedule);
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
  WipeRecord(schedule);
  SecureWipe(block, sizeof block);
  SecureWipe(counter, sizeof counter);
}

#if defined(__x86_64__) || defined(__i386__)
#define VELT_RANDOM_AES_TARGET __attribute__((target("aes,sse2")))

// One step of the 256-bit key expansion: the previous key of the same parity
// with its running XOR, and the word the assist instruction made, spread.
VELT_RANDOM_AES_TARGET inline __m128i NextKey256(__m128i key, __m128i assist) noexcept {
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

// Round key 2i from SubWord(RotWord(w)) ^ rcon of the odd key before it.
#define VELT_EVEN_KEY(i, rcon) \
  rk[i] = NextKey256(rk[(i)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[(i)-1], rcon), 0xFF))
// Round key 2i + 1 from SubWord(w) of the even key before it.
#define VELT_ODD_KEY(i) \
  rk[i] = NextKey256(rk[(i)-2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(rk[(i)-1], 0), 0xAA))

// The same stream through the processor's AES instructions: the same FIPS 197
// expansion of the 256-bit key into fifteen round keys, the same counter.
VELT_RANDOM_AES_TARGET void CounterStreamHardware(const std::uint8_t key[32], std::uint32_t n,
                                                  std::uint8_t* out) noexcept {
  __m128i rk[15];
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  VELT_EVEN_KEY(2, 0x01);
  VELT_ODD_KEY(3);
  VELT_EVEN_KEY(4, 0x02);
  VELT_ODD_KEY(5);
  VELT_EVEN_KEY(6, 0x04);
  VELT_ODD_KEY(7);
  VELT_EVEN_KEY(8, 0x08);
  VELT_ODD_KEY(9);
  VELT_EVEN_KEY(10, 0x10);
  VELT_ODD_KEY(11);
  VELT_EVEN_KEY(12, 0x20);
  VELT_ODD_KEY(13);
  VELT_EVEN_KEY(14, 0x40);
  std::uint8_t counter[16] = {};
  Increment(counter);
  std::uint8_t block[16];
  for (std::uint32_t done = 0; done < n;) {
    __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counter)), rk[0]);
    for (int r = 1; r < 14; ++r) x = _mm_aesenc_si128(x, rk[r]);
    x = _mm_aesenclast_si128(x, rk[14]);
    Increment(counter);
    const std::uint32_t take = n - done < 16 ? n - done : 16;
    if (take == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), x);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x);
      std::memcpy(out + done, block, take);
    }
    done += take;
  }
  SecureWipe(rk, sizeof rk);
  SecureWipe(block, sizeof block);
  SecureWipe(counter, sizeof counter);
}

#undef VELT_ODD_KEY
#undef VELT_EVEN_KEY
#undef VELT_RANDOM_AES_TARGET
#endif

void CounterStream(const std::uint8_t key[32], std::uint32_t n, std::uint8_t* out,
                   [[maybe_unused]] AESPath path) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  if (path == AESPath::kHardware || (path == AESPath::kAuto && AESHardwareAvailable())) {
    CounterStreamHardware(key, n, out);
    return;
  }
#endif
  CounterStreamTables(key, n, out);
}

}  // namespace

std::uint32_t TimeText(const UtcTime& time, char out[kTimeTextLimit]) noexcept {
  const std::uint32_t fields[] = {time.millisecond, time.second, time.minute, time.hour,
                                  time.day,         time.month,  time.year};
  std::uint32_t length = 0;
  for (const std::uint32_t field : fields) length += WriteDecimal(field, out + length);
  return length;
}

CryptStatus RandomBytesAt(const char* seed, std::uint32_t n, const UtcTime& time, std::uint8_t* out,
                          AESPath path) noexcept {
  if (n == 0) return STATUS_BAD_LENGTH;

  // The pool's whole message, padded as SHA-256 pads it, is laid out here and
  // compressed block by block: 0x00, L, the entropy text E (the seed, at most
  // 128 bytes, followed by the time text; at most 198 bytes, so that L fits
  // in its byte), 0x80, zeros, and the message length in bits.
  constexpr std::size_t kPoolLimit = 2 + kRandomSeedLimit + kTimeTextLimit + 1 + 8;
  alignas(16) std::uint8_t message[(kPoolLimit + 63) / 64 * 64];
  const void* end = std::memchr(seed, '\0', kRandomSeedLimit);
  const std::uint32_t seed_length =
      end != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(end) - seed)
                     : kRandomSeedLimit;
  std::memcpy(message + 2, seed, seed_length);
  const std::uint32_t length =
      seed_length + TimeText(time, reinterpret_cast<char*>(message) + 2 + seed_length);
  message[0] = 0x00;
  message[1] = static_cast<std::uint8_t>(length);
  const std::size_t used = 2 + std::size_t{length};
  const std::size_t blocks = (used + 1 + 8 + 63) / 64;
  message[used] = 0x80;
  std::memset(message + used + 1, 0, 64 * blocks - used - 1);
  StoreBE64(message + 64 * blocks - 8, std::uint64_t{used} * 8);

  SHA256State state;
  SHA256Init(state);
  for (std::size_t i = 0; i < blocks; ++i) SHA256Compress(state, message + 64 * i);

  // Reseed: the key is the hash of a zero key followed by the pool digest,
  // 64 bytes: one block, and the padding block of a 64-byte message.
  alignas(16) std::uint8_t reseed[64] = {};
  for (int i = 0; i < 8; ++i) StoreBE32(reseed + 32 + 4 * i, state.chaining[i]);
  static constexpr std::array<std::uint8_t, 64> kReseedPadding = [] {
    std::array<std::uint8_t, 64> padding{};
    padding[0] = 0x80;
    padding[62] = 0x02;  // 512 bits, big-endian in the last eight bytes
    return padding;
  }();
  SHA256Init(state);
  SHA256Compress(state, reseed);
  SHA256Compress(state, kReseedPadding.data());
  std::uint8_t key[32];
  for (int i = 0; i < 8; ++i) StoreBE32(key + 4 * i, state.chaining[i]);

  CounterStream(key, n, out, path);

  SecureWipe(message, 64 * blocks);
  WipeRecord(state);
  SecureWipe(reseed, sizeof reseed);
  SecureWipe(key, sizeof key);
  return STATUS_OK;
}

CryptStatus RandomBytes(const char* seed, std::uint32_t n, std::uint8_t* out) noexcept {
  return RandomBytesAt(seed, n, ReadUtcClock(), out);
}

}  // namespace velt
