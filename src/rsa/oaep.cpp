#include "rsa/oaep.h"

#include <cstring>

#include "bignum/declassify.h"
#include "digest/sha256.h"
#include "random/random_bytes.h"
#include "support/endian.h"
#include "support/memory.h"
#include "support/status.h"
#include "support/wipe.h"

namespace velt {

namespace {

struct Geometry {
  std::size_t k;         // block length
  std::size_t h;         // seed and label-hash length
  std::size_t data;      // data block length, k - h - 1
  std::size_t capacity;  // longest message, k - 2h - 2
};

// False when the modulus is too small to carry any message.
bool GeometryOf(std::uint32_t modulus_bits, Geometry& g) noexcept {
  g.k = (std::size_t{modulus_bits} + 7) / 8;
  g.h = modulus_bits / 32;
  if (g.k <= 2 * g.h + 2) return false;
  g.data = g.k - g.h - 1;
  g.capacity = g.k - 2 * g.h - 2;
  return true;
}

void XorInto(std::uint8_t* target, const std::uint8_t* mask, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) target[i] ^= mask[i];
}

// The SHA-256 digest of the empty label (FIPS 180-2's digest of the empty
// message), the same for every block.
constexpr std::uint8_t kEmptyLabelHash[kSHA256DigestSize] = {
    0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
    0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};

// Blocks of the moduli the text interface takes (k <= 512) are built on the
// stack; larger ones take working memory.
constexpr std::size_t kStackBlock = 512;

// All ones when x is zero, else zero; without branches.
std::uint32_t ZeroMask(std::uint32_t x) noexcept {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) - 1) >> 32);
}

}  // namespace

CryptStatus Mgf1Sha256(const std::uint8_t* seed, std::size_t seed_length, std::uint8_t* out,
                       std::size_t out_length) noexcept {
  // Every digest starts with the same seed: its whole 64-byte blocks are
  // compressed once. What follows them (the rest of the seed, the counter and
  // SHA-256's padding: 0x80, zeros, the length in bits) is laid out once in
  // one or two final blocks, where only the counter changes; each counter's
  // digest goes on from a copy of the shared state.
  SHA256State prefix;
  SHA256Init(prefix);
  const std::size_t whole = seed_length - seed_length % 64;
  for (std::size_t at = 0; at < whole; at += 64) SHA256Compress(prefix, seed + at);
  const std::size_t rest = seed_length - whole;
  const std::size_t tail_blocks = rest + 4 + 1 + 8 <= 64 ? 1 : 2;
  alignas(16) std::uint8_t tail[128];
  if (rest > 0) std::memcpy(tail, seed + whole, rest);
  tail[rest + 4] = 0x80;
  std::memset(tail + rest + 5, 0, 64 * tail_blocks - rest - 5);
  StoreBE64(tail + 64 * tail_blocks - 8, (std::uint64_t{seed_length} + 4) * 8);

  SHA256State state;
  std::uint8_t digest[kSHA256DigestSize];
  for (std::uint32_t i = 0; out_length > 0; ++i) {
    StoreBE32(tail + rest, i);
    state = prefix;
    SHA256Compress(state, tail);
    if (tail_blocks == 2) SHA256Compress(state, tail + 64);
    for (int w = 0; w < 8; ++w) StoreBE32(digest + 4 * w, state.chaining[w]);
    const std::size_t take = out_length < kSHA256DigestSize ? out_length : kSHA256DigestSize;
    std::memcpy(out, digest, take);
    out += take;
    out_length -= take;
  }
  WipeRecord(prefix);
  WipeRecord(state);
  SecureWipe(tail, 64 * tail_blocks);
  SecureWipe(digest, sizeof digest);
  return STATUS_OK;
}

CryptStatus OaepEncode(const std::uint8_t* message, std::size_t length, const char* seed_text,
                       std::uint32_t modulus_bits, std::uint8_t* out) noexcept {
  Geometry g;
  if (!GeometryOf(modulus_bits, g) || length > g.capacity) return STATUS_INVALID_VALUE;

  // The block is built in place: 0x00, seed (h bytes), data block.
  ScratchBuffer<kStackBlock> block(g.k);
  ScratchBuffer<kStackBlock> mask(g.data);
  if (!block.ok() || !mask.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* seed = block.data() + 1;
  std::uint8_t* data = seed + g.h;
  std::memset(block.data(), 0, g.k);

  // Label-hash area: the digest of the empty label. When the area is longer
  // than the digest (h > 32) the bytes after it stay zero; decoding does not
  // examine them.
  std::memcpy(data, kEmptyLabelHash, g.h < kSHA256DigestSize ? g.h : kSHA256DigestSize);
  data[g.data - length - 1] = 0x01;
  if (length > 0) std::memcpy(data + g.data - length, message, length);

  if (g.h > 0) VELT_TRY(RandomBytes(seed_text, static_cast<std::uint32_t>(g.h), seed));
  VELT_TRY(Mgf1Sha256(seed, g.h, mask.data(), g.data));
  XorInto(data, mask.data(), g.data);
  VELT_TRY(Mgf1Sha256(data, g.data, mask.data(), g.h));
  XorInto(seed, mask.data(), g.h);

  std::memcpy(out, block.data(), g.k);
  return STATUS_OK;
}

CryptStatus OaepDecode(const std::uint8_t* encoded, std::size_t block_length,
                       std::uint32_t modulus_bits, std::uint8_t* message,
                       std::size_t& length) noexcept {
  Geometry g;
  if (!GeometryOf(modulus_bits, g) || block_length != g.k) return STATUS_INVALID_VALUE;

  ScratchBuffer<kStackBlock> block(g.k);
  ScratchBuffer<kStackBlock> mask(g.data);
  if (!block.ok() || !mask.ok()) return STATUS_NO_MEMORY;
  std::memcpy(block.data(), encoded, g.k);
  std::uint8_t* seed = block.data() + 1;
  std::uint8_t* data = seed + g.h;
  const std::uint8_t* label_hash = kEmptyLabelHash;
  VELT_TRY(Mgf1Sha256(data, g.data, mask.data(), g.h));
  XorInto(seed, mask.data(), g.h);
  VELT_TRY(Mgf1Sha256(seed, g.h, mask.data(), g.data));
  XorInto(data, mask.data(), g.data);

  // From here on nothing branches on the block's content until the verdict:
  // the leading byte, the label hash and the separator are all examined, and
  // the separator scan always runs to the end of the data block.
  std::uint32_t bad = block.data()[0];
  const std::size_t compared = g.h < kSHA256DigestSize ? g.h : kSHA256DigestSize;
  for (std::size_t i = 0; i < compared; ++i)
    bad |= static_cast<std::uint32_t>(data[i] ^ label_hash[i]);
  bad = ~ZeroMask(bad);

  std::uint32_t looking = ~0u;  // all ones while only zero bytes have been seen
  std::uint32_t separator = 0;  // position of the 0x01 that ends the zero run
  for (std::size_t i = g.h; i < g.data; ++i) {
    const std::uint32_t byte = data[i];
    const std::uint32_t is_zero = ZeroMask(byte);
    const std::uint32_t is_one = ZeroMask(byte ^ 1u);
    separator |= looking & is_one & static_cast<std::uint32_t>(i);
    bad |= looking & ~is_zero & ~is_one;
    looking &= is_zero;
  }
  bad |= looking;  // only zero bytes after the label-hash area
  // The verdict is the status, and the message's length that of the output.
  Declassify(bad);
  if (bad != 0) return STATUS_INVALID_VALUE;
  Declassify(separator);

  const std::size_t start = std::size_t{separator} + 1;
  length = g.data - start;
  if (length > 0) std::memcpy(message, data + start, length);
  return STATUS_OK;
}

}  // namespace velt
