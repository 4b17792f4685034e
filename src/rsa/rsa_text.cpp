#include "rsa/rsa_text.h"

#include <cstring>

#include "text/hex.h"
#include "text/text.h"
#include "random/random_bytes.h"
#include "rsa/bigint.h"
#include "rsa/oaep.h"
#include "rsa/rsa_key.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::size_t kFreshBytes = 32;
constexpr std::size_t kPieceBits = 28;

bool ModulusTextLengthOk(std::size_t m) noexcept {
  return m >= 32 && m <= 1024 && m % 32 == 0;
}

// Bit i (from the least significant end) of a big-endian number.
bool BitAt(const std::uint8_t* be, std::size_t size, std::size_t i) noexcept {
  return ((be[size - 1 - i / 8] >> (i % 8)) & 1) != 0;
}

// c = base^exponent mod modulus, refused when the exponentiation does not
// take the modulus.
CryptStatus Exponentiate(const BigInt& base, const BigInt& exponent, const BigInt& modulus,
                         bool accepted, BigInt& result) noexcept {
  if (!accepted) return STATUS_INVALID_VALUE;
  result.Wipe();  // its old digits are handed to LibTomMath, which frees them unwiped
  return MpStatus(mp_exptmod(base.get(), exponent.get(), modulus.get(), result.get()));
}

}  // namespace

bool ExponentiationAcceptsModulus(const std::uint8_t* modulus, std::size_t size) noexcept {
  std::size_t lead = 0;
  while (lead < size && modulus[lead] == 0) ++lead;
  if (lead == size) return false;  // zero
  if ((modulus[size - 1] & 1) != 0) return true;
  const std::uint8_t* be = modulus + lead;
  const std::size_t length = size - lead;
  std::size_t bits = 8 * length;
  while (!BitAt(be, length, bits - 1)) --bits;
  if (bits <= kPieceBits) return true;

  // Bits from 28 up to the highest set bit all ones.
  bool top_all_ones = true;
  for (std::size_t i = kPieceBits; i < bits && top_all_ones; ++i)
    top_all_ones = BitAt(be, length, i);
  if (top_all_ones) return true;

  // At least half (rounded down) of the 28-bit pieces all ones. The highest
  // piece, when partial, has zeros above the top bit and never counts.
  const std::size_t pieces = (bits + kPieceBits - 1) / kPieceBits;
  std::size_t full = 0;
  for (std::size_t p = 0; p < pieces; ++p) {
    bool ones = true;
    for (std::size_t i = p * kPieceBits; i < (p + 1) * kPieceBits && ones; ++i) {
      ones = i < bits && BitAt(be, length, i);
    }
    if (ones) ++full;
  }
  return full >= pieces / 2;
}

CryptStatus RSAEncryptText(const char* plaintext, const char* modulus_text, RandomSource source,
                           char* output) noexcept {
  const std::size_t p = TextLength(plaintext);
  const std::size_t m = TextLength(modulus_text);
  if (!ModulusTextLengthOk(m)) return STATUS_BAD_LENGTH;
  const std::size_t k = m / 2;
  const std::size_t a = m / 4 - 2;
  const std::size_t blocks = p / a + (p % a != 0 ? 1 : 0);
  std::size_t out_size = 0;
  if (!MulSize(blocks, m, out_size) || !AddSize(out_size, 1, out_size)) return STATUS_NO_MEMORY;

  WipedBuffer text(p + 1);
  WipedBuffer modulus_bytes(k);
  WipedBuffer block(k);
  WipedBuffer cipher(k);
  WipedBuffer hex(out_size);
  // Each block's generator seed: fresh bytes in hexadecimal, then the
  // plaintext from the block on. The generator reads no more than its first
  // 128 bytes, so no more of the plaintext is copied.
  WipedBuffer seed(kRandomSeedLimit + 1);
  if (!text.ok() || !modulus_bytes.ok() || !block.ok() || !cipher.ok() || !hex.ok() || !seed.ok()) {
    return STATUS_NO_MEMORY;
  }
  std::memcpy(text.data(), plaintext, p + 1);
  HexDecode(modulus_text, k, modulus_bytes.data());

  BigInt n, e, value, result;
  VELT_TRY(Initialised(n, e, value, result));
  VELT_TRY(ReadBigEndian(n, modulus_bytes.data(), k));
  // A modulus with a zero leading byte cannot carry k-byte blocks that any
  // key decrypts; it is refused before anything is encrypted.
  if (ByteLength(n) < k) return STATUS_INVALID_VALUE;
  const auto bits = static_cast<std::uint32_t>(mp_count_bits(n.get()));
  const bool accepted = ExponentiationAcceptsModulus(modulus_bytes.data(), k);
  mp_set_u32(e.get(), kPublicExponent);

  // Fresh bytes are drawn for a batch of blocks at once (one request to the
  // system's source instead of one a block); each block takes its own 32.
  constexpr std::size_t kBatch = 32;
  std::uint8_t fresh[kBatch * kFreshBytes];
  for (std::size_t j = 0; j < blocks; ++j) {
    const std::size_t begin = j * a;
    const std::size_t length = p - begin < a ? p - begin : a;

    const std::size_t slot = j % kBatch;
    if (slot == 0) {
      const std::size_t batch = blocks - j < kBatch ? blocks - j : kBatch;
      const bool drawn = source(fresh, batch * kFreshBytes);
      if (!drawn) {
        SecureWipe(fresh, sizeof fresh);
        return STATUS_INVALID_VALUE;
      }
    }
    HexEncode(fresh + slot * kFreshBytes, kFreshBytes, seed.chars());
    SecureWipe(fresh + slot * kFreshBytes, kFreshBytes);
    const std::size_t room = kRandomSeedLimit - 2 * kFreshBytes;
    const std::size_t rest = p - begin < room ? p - begin : room;
    std::memcpy(seed.data() + 2 * kFreshBytes, text.data() + begin, rest);
    seed.data()[2 * kFreshBytes + rest] = 0;

    std::memset(block.data(), 0, k);
    VELT_TRY(OaepEncode(text.data() + begin, length, seed.chars(), bits, block.data()));
    VELT_TRY(ReadBigEndian(value, block.data(), k));
    if (mp_cmp(value.get(), n.get()) == MP_GT) return STATUS_OUT_OF_RANGE;
    VELT_TRY(Exponentiate(value, e, n, accepted, result));
    VELT_TRY(WriteBigEndian(result, cipher.data(), k));
    HexEncode(cipher.data(), k, hex.chars() + j * m);
  }
  hex.data()[out_size - 1] = 0;
  CopyOut(output, hex.data(), out_size);
  return STATUS_OK;
}

CryptStatus RSADecryptText(const char* ciphertext, const char* modulus_text,
                           const char* exponent_text, char* output) noexcept {
  const std::size_t t = TextLength(ciphertext);
  const std::size_t m = TextLength(modulus_text);
  const std::size_t d_digits = TextLength(exponent_text);
  if (t < 32 || !ModulusTextLengthOk(m) || d_digits < 2 || t % m != 0 || d_digits % 2 != 0) {
    return STATUS_BAD_LENGTH;
  }
  const std::size_t k = m / 2;

  WipedBuffer cipher(t / 2);
  WipedBuffer modulus_bytes(k);
  WipedBuffer exponent_bytes(d_digits / 2);
  WipedBuffer block(k);
  WipedBuffer plain(t / 2 + 1);  // every block decodes to fewer than k bytes
  if (!cipher.ok() || !modulus_bytes.ok() || !exponent_bytes.ok() || !block.ok() || !plain.ok()) {
    return STATUS_NO_MEMORY;
  }
  HexDecode(ciphertext, t / 2, cipher.data());
  HexDecode(modulus_text, k, modulus_bytes.data());
  HexDecode(exponent_text, d_digits / 2, exponent_bytes.data());

  BigInt n, d, value, result;
  VELT_TRY(Initialised(n, d, value, result));
  VELT_TRY(ReadBigEndian(n, modulus_bytes.data(), k));
  VELT_TRY(ReadBigEndian(d, exponent_bytes.data(), d_digits / 2));
  const auto bits = static_cast<std::uint32_t>(mp_count_bits(n.get()));
  const bool accepted = ExponentiationAcceptsModulus(modulus_bytes.data(), k);

  std::size_t written = 0;
  for (std::size_t j = 0; j < t / m; ++j) {
    VELT_TRY(ReadBigEndian(value, cipher.data() + j * k, k));
    if (mp_cmp(value.get(), n.get()) == MP_GT) return STATUS_OUT_OF_RANGE;
    VELT_TRY(Exponentiate(value, d, n, accepted, result));
    VELT_TRY(WriteBigEndian(result, block.data(), k));
    std::size_t length = 0;
    VELT_TRY(OaepDecode(block.data(), k, bits, plain.data() + written, length));
    written += length;
  }
  plain.data()[written] = 0;
  CopyOut(output, plain.data(), written + 1);
  return STATUS_OK;
}

}  // namespace velt
