#include "random/random_bytes.h"

#include <array>
#include <cstring>

#include "cipher/aes.h"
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

}  // namespace

std::uint32_t TimeText(const UtcTime& time, char out[kTimeTextLimit]) noexcept {
  const std::uint32_t fields[] = {time.millisecond, time.second, time.minute, time.hour,
                                  time.day,         time.month,  time.year};
  std::uint32_t length = 0;
  for (const std::uint32_t field : fields) length += WriteDecimal(field, out + length);
  return length;
}

namespace {

// The generator on the first `seed_length` bytes of the seed (at most 128).
CryptStatus Generate(const char* seed, std::uint32_t seed_length, std::uint32_t n,
                     const UtcTime& time, std::uint8_t* out, AESPath path) noexcept {
  if (n == 0) return STATUS_BAD_LENGTH;

  // The pool's whole message, padded as SHA-256 pads it, is laid out here and
  // compressed block by block: 0x00, L, the entropy text E (the seed, at most
  // 128 bytes, followed by the time text; at most 198 bytes, so that L fits
  // in its byte), 0x80, zeros, and the message length in bits.
  constexpr std::size_t kPoolLimit = 2 + kRandomSeedLimit + kTimeTextLimit + 1 + 8;
  alignas(16) std::uint8_t message[(kPoolLimit + 63) / 64 * 64];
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

  AES256CounterBlocks(key, n, out, path);

  SecureWipe(message, 64 * blocks);
  WipeRecord(state);
  SecureWipe(reseed, sizeof reseed);
  SecureWipe(key, sizeof key);
  return STATUS_OK;
}

}  // namespace

CryptStatus RandomBytesAt(const char* seed, std::uint32_t n, const UtcTime& time, std::uint8_t* out,
                          AESPath path) noexcept {
  const void* end = std::memchr(seed, '\0', kRandomSeedLimit);
  const std::uint32_t seed_length =
      end != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(end) - seed)
                     : kRandomSeedLimit;
  return Generate(seed, seed_length, n, time, out, path);
}

CryptStatus RandomBytes(const char* seed, std::uint32_t n, std::uint8_t* out) noexcept {
  return RandomBytesAt(seed, n, ReadUtcClock(), out);
}

CryptStatus RandomBytesOfLength(const char* seed, std::size_t seed_length, std::uint32_t n,
                                const UtcTime& time, std::uint8_t* out, AESPath path) noexcept {
  const auto length = static_cast<std::uint32_t>(
      seed_length < kRandomSeedLimit ? seed_length : std::size_t{kRandomSeedLimit});
  return Generate(seed, length, n, time, out, path);
}

}  // namespace velt
