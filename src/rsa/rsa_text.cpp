#include "rsa/rsa_text.h"

#include <cstring>

#include <optional>

#include "bignum/declassify.h"
#include "bignum/montgomery.h"
#include "bignum/montgomery_lanes.h"
#include "random/random_bytes.h"
#include "bignum/bigint.h"
#include "rsa/oaep.h"
#include "rsa/rsa_key.h"
#include "support/memory.h"
#include "support/wipe.h"
#include "text/hex.h"
#include "text/text.h"

namespace velt {

namespace {

constexpr std::size_t kFreshBytes = 32;
// The even-modulus rule counts in 28-bit pieces, the digit of the LibTomMath
// build whose special reductions it describes; fixed here so that which even
// moduli are accepted never follows the digit size of the LibTomMath we link.
constexpr std::size_t kPieceBits = 28;

bool ModulusTextLengthOk(std::size_t m) noexcept {
  return m >= 32 && m <= 1024 && m % 32 == 0;
}

// Bit i (from the least significant end) of a big-endian number.
bool BitAt(const std::uint8_t* be, std::size_t size, std::size_t i) noexcept {
  return ((be[size - 1 - i / 8] >> (i % 8)) & 1) != 0;
}

// The bit length of a big-endian number (public: the modulus).
std::uint32_t BitLength(const std::uint8_t* be, std::size_t size) noexcept {
  std::size_t lead = 0;
  while (lead < size && be[lead] == 0) ++lead;
  if (lead == size) return 0;
  std::uint32_t bits = static_cast<std::uint32_t>(8 * (size - lead));
  for (std::uint8_t top = be[lead]; (top & 0x80) == 0; top = static_cast<std::uint8_t>(top << 1)) {
    --bits;
  }
  return bits;
}

// LibTomMath's exponentiation, kept for the even moduli that its even-modulus
// rule computes (no key is even). It is not constant-time.
struct EvenModulusPower {
  BigInt n, exponent, value, result;
};

// The exponentiations of one call under one k-byte modulus, a batch of up
// to kMaxLanes blocks at a time: the Montgomery engine for an odd modulus
// (the blocks side by side in vector lanes where the CPU has them;
// constant-time in the blocks, the exponent and the results), LibTomMath for
// an even one.
class BlockPower {
 public:
  // `exponent` null: the public exponent 65537. `blocks`: how many the call
  // raises in all (public), which sizes the working memory.
  CryptStatus Init(const std::uint8_t* modulus, std::size_t k, const std::uint8_t* exponent,
                   std::size_t exponent_size, std::size_t blocks, LanePath path) noexcept {
    k_ = k;
    exponent_ = exponent;
    exponent_size_ = exponent_size;
    if (MontgomerySetup(mont_, modulus, k)) {
      if (!MontgomeryLanesSetup(lanes_, mont_, path)) return STATUS_INVALID_VALUE;
      const std::size_t n = mont_.n;
      const std::size_t most = blocks < kMaxLanes ? blocks : kMaxLanes;
      const std::size_t scratch =
          PowerLanesScratchBytes(lanes_, exponent != nullptr, LaneWidthFor(lanes_, most));
      work_ = WipedBuffer(kMaxLanes * n * sizeof(Limb) + scratch);
      return work_.ok() ? STATUS_OK : STATUS_NO_MEMORY;
    }
    accepted_ = ExponentiationAcceptsModulus(modulus, k);
    even_.emplace();
    VELT_TRY(Initialised(even_->n, even_->exponent, even_->value, even_->result));
    VELT_TRY(ReadBigEndian(even_->n, modulus, k));
    if (exponent != nullptr) return ReadBigEndian(even_->exponent, exponent, exponent_size);
    mp_set_u32(even_->exponent.get(), kPublicExponent);
    return STATUS_OK;
  }

  // out[i] = block[i]^exponent mod N for the `count` (1 .. kMaxLanes) blocks
  // of k bytes each at `blocks` and `out`. verdicts[i] is block i's status:
  // STATUS_OUT_OF_RANGE when it is greater than N (its output is then
  // meaningless). The caller takes the verdicts in order; a block after a
  // failed one may be left unraised.
  void Raise(const std::uint8_t* blocks, std::size_t count, std::uint8_t* out,
             CryptStatus* verdicts) noexcept {
    if (even_) {
      CryptStatus status = STATUS_OK;
      for (std::size_t i = 0; i < count; ++i) {
        if (status == STATUS_OK) status = RaiseEven(blocks + i * k_, out + i * k_);
        verdicts[i] = status;
      }
      return;
    }
    const std::size_t n = mont_.n;
    Limb* x = reinterpret_cast<Limb*>(work_.data());
    Limb* pointers[kMaxLanes];
    const Limb* bases[kMaxLanes];
    for (std::size_t i = 0; i < count; ++i) {
      Limb* xi = x + i * n;
      LimbsFromBytes(xi, n, blocks + i * k_, k_);
      Limb above = GreaterThanModulus(mont_, xi);
      Declassify(above);  // the verdict is the status
      verdicts[i] = above != 0 ? STATUS_OUT_OF_RANGE : STATUS_OK;
      // A block above N is not raised: zero takes its lane.
      if (above != 0) {
        for (std::size_t j = 0; j < n; ++j) xi[j] = 0;
      }
      pointers[i] = xi;
      bases[i] = xi;
    }
    const LaneBatch batch{pointers, bases, count, exponent_, exponent_size_};
    PowerLanes(lanes_, batch, x + kMaxLanes * n);
    for (std::size_t i = 0; i < count; ++i) LimbsToBytes(out + i * k_, k_, x + i * n);
  }

 private:
  CryptStatus RaiseEven(const std::uint8_t* block, std::uint8_t* out) noexcept {
    EvenModulusPower& e = *even_;
    VELT_TRY(ReadBigEndian(e.value, block, k_));
    if (mp_cmp(e.value.get(), e.n.get()) == MP_GT) return STATUS_OUT_OF_RANGE;
    if (!accepted_) return STATUS_INVALID_VALUE;
    e.result.Wipe();  // its old digits are handed to LibTomMath, which frees them unwiped
    VELT_TRY(MpStatus(mp_exptmod(e.value.get(), e.exponent.get(), e.n.get(), e.result.get())));
    return WriteBigEndian(e.result, out, k_);
  }

  Montgomery mont_;
  MontgomeryLanes lanes_;
  WipedBuffer work_;
  std::optional<EvenModulusPower> even_;
  const std::uint8_t* exponent_ = nullptr;
  std::size_t exponent_size_ = 0;
  std::size_t k_ = 0;
  bool accepted_ = false;
};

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
                           char* output, LanePath path) noexcept {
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
  WipedBuffer block(kMaxLanes * k);
  WipedBuffer cipher(kMaxLanes * k);
  // The whole ciphertext is made here and copied out at the end, so that a
  // call that fails part-way leaves the caller's buffer as it was.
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

  // A modulus with a zero leading byte cannot carry k-byte blocks that any
  // key decrypts; it is refused before anything is encrypted.
  if (modulus_bytes.data()[0] == 0) return STATUS_INVALID_VALUE;
  const std::uint32_t bits = BitLength(modulus_bytes.data(), k);
  BlockPower power;
  VELT_TRY(power.Init(modulus_bytes.data(), k, nullptr, 0, blocks, path));

  // The padded blocks wait in `block` until a batch is full (or the text
  // ends, or a block fails to pad: the blocks before it are raised first, so
  // that a call fails with the status of its first failing block).
  std::size_t pending = 0, first = 0;
  auto raise = [&]() noexcept -> CryptStatus {
    CryptStatus verdicts[kMaxLanes];
    if (pending == 0) return STATUS_OK;
    power.Raise(block.data(), pending, cipher.data(), verdicts);
    for (std::size_t i = 0; i < pending; ++i) {
      VELT_TRY(verdicts[i]);
      HexEncode(cipher.data() + i * k, k, hex.chars() + (first + i) * m);
    }
    pending = 0;
    return STATUS_OK;
  };

  // Fresh bytes are drawn for a batch of blocks at once (one request to the
  // system's source instead of one a block); each block takes its own 32.
  constexpr std::size_t kBatch = 32;
  static_assert(kBatch % kMaxLanes == 0, "a draw comes between batches of blocks");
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

    if (pending == 0) first = j;
    std::uint8_t* padded = block.data() + pending * k;
    std::memset(padded, 0, k);
    const CryptStatus encoded = OaepEncode(text.data() + begin, length, seed.chars(), bits, padded);
    if (encoded != STATUS_OK) {
      SecureWipe(fresh, sizeof fresh);
      VELT_TRY(raise());
      return encoded;
    }
    if (++pending == kMaxLanes || j + 1 == blocks) {
      const CryptStatus raised = raise();
      if (raised != STATUS_OK) {
        SecureWipe(fresh, sizeof fresh);
        return raised;
      }
    }
  }
  SecureWipe(fresh, sizeof fresh);
  hex.data()[out_size - 1] = 0;
  CopyOut(output, hex.data(), out_size);
  return STATUS_OK;
}

CryptStatus RSADecryptText(const char* ciphertext, const char* modulus_text,
                           const char* exponent_text, char* output, LanePath path) noexcept {
  const std::size_t t = TextLength(ciphertext);
  const std::size_t m = TextLength(modulus_text);
  const std::size_t d_digits = TextLength(exponent_text);
  if ((t != 0 && t < 32) || !ModulusTextLengthOk(m) || d_digits < 2 || t % m != 0 ||
      d_digits % 2 != 0) {
    return STATUS_BAD_LENGTH;
  }
  // The empty ciphertext is what RSAEncryptText makes of the empty text: no
  // blocks, and the empty text back.
  if (t == 0) {
    output[0] = 0;
    return STATUS_OK;
  }
  const std::size_t k = m / 2;
  const std::size_t blocks = t / m;

  WipedBuffer cipher(t / 2);
  WipedBuffer modulus_bytes(k);
  WipedBuffer exponent_bytes(d_digits / 2);
  WipedBuffer block(kMaxLanes * k);
  WipedBuffer plain(t / 2 + 1);  // every block decodes to fewer than k bytes
  if (!cipher.ok() || !modulus_bytes.ok() || !exponent_bytes.ok() || !block.ok() || !plain.ok()) {
    return STATUS_NO_MEMORY;
  }
  HexDecode(ciphertext, t / 2, cipher.data());
  HexDecode(modulus_text, k, modulus_bytes.data());
  HexDecode(exponent_text, d_digits / 2, exponent_bytes.data());

  const std::uint32_t bits = BitLength(modulus_bytes.data(), k);
  BlockPower power;
  VELT_TRY(power.Init(modulus_bytes.data(), k, exponent_bytes.data(), d_digits / 2, blocks, path));

  std::size_t written = 0;
  for (std::size_t j = 0; j < blocks; j += kMaxLanes) {
    const std::size_t count = blocks - j < kMaxLanes ? blocks - j : kMaxLanes;
    CryptStatus verdicts[kMaxLanes];
    power.Raise(cipher.data() + j * k, count, block.data(), verdicts);
    for (std::size_t i = 0; i < count; ++i) {
      VELT_TRY(verdicts[i]);
      std::size_t length = 0;
      VELT_TRY(OaepDecode(block.data() + i * k, k, bits, plain.data() + written, length));
      written += length;
    }
  }
  plain.data()[written] = 0;
  CopyOut(output, plain.data(), written + 1);
  return STATUS_OK;
}

}  // namespace velt
