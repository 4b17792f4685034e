#include "text/cipher_text.h"

#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_bitsliced.h"
#include "cipher/blowfish.h"
#include "cipher/des.h"
#include "support/memory.h"
#include "support/wipe.h"
#include "text/block_cipher_text.h"

namespace velt {

namespace {

// A cipher whose every block takes one block's worth of key bytes: block i
// is keyed by stretched-key bytes B*i to B*i + B - 1.
template <std::size_t B>
struct OneBlockKey {
  static constexpr std::size_t kBlock = B;
  static bool KeyReach(std::size_t bytes, std::size_t& reach) noexcept {
    reach = bytes;
    return true;
  }
};

struct AESText : OneBlockKey<16> {
  static constexpr NibbleOrder kDigitOrder = NibbleOrder::kHighFirst;
  static constexpr bool kStopsAtZero = true;
  AESPath path = AESPath::kAuto;

  template <bool Encrypt>
  void Run(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key, std::size_t key_length,
           std::size_t) const noexcept {
    const std::size_t count = bytes / kBlock;
    if (Resolve(path) == AESPath::kPortable) {
      AESPortableTextBlocks(data, count, key, key_length, Encrypt);
      return;
    }
    // One run of AES blocks per set of blocks that share a key.
    const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, count);
    std::uint8_t block_key[kBlock];
    ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
      StretchedBytes(key, key_length, first * kBlock, kBlock, block_key);
      std::uint8_t* at = data + first * kBlock;
      if (Encrypt) {
        AESEncryptBlocks(block_key, at, step * kBlock, at, step * kBlock, n, path);
      } else {
        AESDecryptBlocks(block_key, at, step * kBlock, at, step * kBlock, n, path);
      }
    });
    SecureWipe(block_key, sizeof block_key);
  }
};

struct DESText : OneBlockKey<8> {
  // Each digit is four bits of the block's bit array, the first of them least
  // significant: the first digit of a byte is its low nibble.
  static constexpr NibbleOrder kDigitOrder = NibbleOrder::kLowFirst;
  static constexpr bool kStopsAtZero = true;

  // The blocks stay bit arrays in place; one schedule per set of blocks that
  // share a key.
  template <bool Encrypt>
  void Run(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key, std::size_t key_length,
           std::size_t) const noexcept {
    const std::size_t count = bytes / kBlock;
    const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, count);
    struct {
      DESKeySchedule schedule;
      std::uint8_t key[kBlock];
    } work;
    ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
      StretchedBytes(key, key_length, first * kBlock, kBlock, work.key);
      DESExpandKey(work.key, work.schedule);
      std::uint8_t* at = data + first * kBlock;
      if (Encrypt) {
        DESEncryptBlocks(work.schedule, at, step * kBlock, n);
      } else {
        DESDecryptBlocks(work.schedule, at, step * kBlock, n);
      }
    });
    WipeRecord(work);
  }
};

struct BlowFishText {
  static constexpr std::size_t kBlock = 8;
  static constexpr NibbleOrder kDigitOrder = NibbleOrder::kHighFirst;
  static constexpr bool kStopsAtZero = false;
  static constexpr std::size_t kKeyReads = 72;  // a schedule reads at most 72 key bytes

  // The last block's key string reads no further than 72 bytes past its start.
  static bool KeyReach(std::size_t bytes, std::size_t& reach) noexcept {
    return AddSize(bytes, kKeyReads, reach);
  }

  // Block i is keyed by the stretched key from byte 8i to its end at
  // `working`, of which a schedule reads at most the first 72 bytes. A block
  // whose 72 bytes lie wholly in the stretching runs shares its schedule with
  // the block 128 bytes further on; the last blocks, whose key string is
  // shorter than 72 bytes, have a schedule each.
  struct BlockKey {
    std::uint8_t bytes[kKeyReads];
    std::size_t length;
  };

  static void MakeBlockKey(const std::uint8_t* key, std::size_t key_length, std::size_t working,
                           std::size_t block, BlockKey& out) noexcept {
    const std::size_t from = block * kBlock;
    out.length = working - from < kKeyReads ? working - from : kKeyReads;
    StretchedBytes(key, key_length, from, out.length, out.bytes);
  }

  // Schedules are made two at a time; each serves every block that shares
  // its key.
  template <bool Encrypt>
  void Run(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key, std::size_t key_length,
           std::size_t working) const noexcept {
    const std::size_t count = bytes / kBlock;
    const std::size_t shared_end = working >= kKeyReads ? (working - kKeyReads) / kBlock + 1 : 0;
    const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, shared_end);

    struct Blocks {
      std::size_t first, step, n;
    };
    struct {
      BlowFishKeySchedule schedules[2];
      BlockKey keys[2];
    } work;
    auto run_blocks = [&](const BlowFishKeySchedule& schedule, const Blocks& run) {
      std::uint8_t* at = data + run.first * kBlock;
      if (Encrypt) {
        BlowFishEncryptBlocks(schedule, at, run.step * kBlock, run.n);
      } else {
        BlowFishDecryptBlocks(schedule, at, run.step * kBlock, run.n);
      }
    };
    Blocks pending{};
    bool have_pending = false;
    ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
      const Blocks run{first, step, n};
      if (!have_pending) {
        pending = run;
        have_pending = true;
        return;
      }
      MakeBlockKey(key, key_length, working, pending.first, work.keys[0]);
      MakeBlockKey(key, key_length, working, run.first, work.keys[1]);
      BlowFishExpandKeyPair(work.keys[0].bytes, work.keys[0].length, work.schedules[0],
                            work.keys[1].bytes, work.keys[1].length, work.schedules[1]);
      run_blocks(work.schedules[0], pending);
      run_blocks(work.schedules[1], run);
      have_pending = false;
    });
    if (have_pending) {
      MakeBlockKey(key, key_length, working, pending.first, work.keys[0]);
      BlowFishExpandKey(work.keys[0].bytes, work.keys[0].length, work.schedules[0]);
      run_blocks(work.schedules[0], pending);
    }
    WipeRecord(work);
  }
};

}  // namespace

// The bitsliced code takes the blocks' keys together, so that blocks of
// different keys share its batches: the keys of the blocks with a key of their
// own, then the keys that repeat after them (eight, or as many blocks as
// follow). Keys of more blocks than fit here go first, a chunk at a time, each
// block under its own key.
void AESPortableTextBlocks(std::uint8_t* data, std::size_t count, const std::uint8_t* key,
                           std::size_t key_length, bool encrypt) noexcept {
  constexpr std::size_t kBlock = 16, kKeyBlocks = 64;
  const auto run = [encrypt](const std::uint8_t* keys, std::size_t own, std::size_t period,
                             std::uint8_t* at, std::size_t n) {
    if (encrypt) {
      AESBitslicedEncrypt128(keys, own, period, at, at, n);
    } else {
      AESBitslicedDecrypt128(keys, own, period, at, at, n);
    }
  };
  const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, count);
  const std::size_t shared = count - runs.own;
  const std::size_t period = shared == 0 ? 1 : (shared < runs.period ? shared : runs.period);
  std::uint8_t keys[kKeyBlocks * kBlock];
  std::size_t first = 0;
  while (runs.own - first + period > kKeyBlocks) {
    const std::size_t n = runs.own - first < kKeyBlocks ? runs.own - first : kKeyBlocks;
    StretchedBytes(key, key_length, first * kBlock, n * kBlock, keys);
    run(keys, 0, n, data + first * kBlock, n);
    first += n;
  }
  if (first < count) {
    // The blocks left: their own keys, then the repeating ones (none when
    // every block has a key of its own: that slot stays zero).
    const std::size_t own = runs.own - first;
    const std::size_t known = own + (shared < period ? shared : period);
    StretchedBytes(key, key_length, first * kBlock, known * kBlock, keys);
    std::memset(keys + known * kBlock, 0, (own + period - known) * kBlock);
    run(keys, own, period, data + first * kBlock, count - first);
  }
  SecureWipe(keys, sizeof keys);
}

CryptStatus AESEncryptText(Text plaintext, Text key, char* output, AESPath path) noexcept {
  AESText cipher;
  cipher.path = path;
  return EncryptBlockText(cipher, plaintext, key, output);
}

CryptStatus AESDecryptText(Text ciphertext, Text key, char* output, AESPath path) noexcept {
  AESText cipher;
  cipher.path = path;
  return DecryptBlockText(cipher, ciphertext, key, output);
}

CryptStatus DESEncryptText(Text plaintext, Text key, char* output) noexcept {
  return EncryptBlockText(DESText{}, plaintext, key, output);
}

CryptStatus DESDecryptText(Text ciphertext, Text key, char* output) noexcept {
  return DecryptBlockText(DESText{}, ciphertext, key, output);
}

CryptStatus BlowFishEncryptText(Text plaintext, Text key, char* output) noexcept {
  return EncryptBlockText(BlowFishText{}, plaintext, key, output);
}

CryptStatus BlowFishDecryptText(Text ciphertext, Text key, char* output) noexcept {
  return DecryptBlockText(BlowFishText{}, ciphertext, key, output);
}

}  // namespace velt
