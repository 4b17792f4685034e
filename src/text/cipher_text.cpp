#include "text/cipher_text.h"

#include <cstring>

#include "cipher/aes.h"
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

  // Every path takes the text's blocks with their runs of shared keys.
  template <bool Encrypt>
  void Run(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key, std::size_t key_length,
           std::size_t) const noexcept {
    const std::size_t count = bytes / kBlock;
    AESTextBlocks(data, BlockKeyRuns(count, kBlock, key_length, count), key, key_length, Encrypt,
                  path);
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
