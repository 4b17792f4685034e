#include "cipher/blowfish_text.h"

#include <cstring>

#include "cipher/blowfish.h"
#include "interface/block_text.h"
#include "interface/export.h"
#include "interface/hex.h"
#include "interface/text.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::size_t kBlock = 8;
constexpr std::size_t kKeyReads = 72;  // a schedule reads at most 72 key bytes
// Working memory of a call up to this size stays on the stack.
constexpr std::size_t kStackBytes = 4096;

// Block i is keyed by the stretched key from byte 8i to its end at `working`,
// of which a schedule reads at most the first 72 bytes. A block whose 72 bytes
// lie wholly in the stretching runs shares its schedule with the block 128
// bytes further on; the last blocks, whose key string is shorter than 72
// bytes, have a schedule each.
struct BlockKey {
  std::uint8_t bytes[kKeyReads];
  std::size_t length;
};

void MakeBlockKey(const std::uint8_t* key, std::size_t key_length, std::size_t working,
                  std::size_t block, BlockKey& out) noexcept {
  const std::size_t from = block * kBlock;
  out.length = working - from < kKeyReads ? working - from : kKeyReads;
  StretchedBytes(key, key_length, from, out.length, out.bytes);
}

// Runs every block of `data` (in place) under its key. Schedules are made two
// at a time; each serves every block that shares its key.
template <bool Encrypt>
void RunBlocks(std::uint8_t* data, std::size_t bytes, const std::uint8_t* key,
               std::size_t key_length, std::size_t working) noexcept {
  const std::size_t count = bytes / kBlock;
  const std::size_t shared_end = working >= kKeyReads ? (working - kKeyReads) / kBlock + 1 : 0;
  const KeyRuns runs = BlockKeyRuns(count, kBlock, key_length, shared_end);

  struct Run {
    std::size_t first, step, n;
  };
  struct {
    BlowFishKeySchedule schedules[2];
    BlockKey keys[2];
  } work;
  auto run_blocks = [&](const BlowFishKeySchedule& schedule, const Run& run) {
    std::uint8_t* at = data + run.first * kBlock;
    if (Encrypt) {
      BlowFishEncryptBlocks(schedule, at, run.step * kBlock, run.n);
    } else {
      BlowFishDecryptBlocks(schedule, at, run.step * kBlock, run.n);
    }
  };
  Run pending{};
  bool have_pending = false;
  ForEachKeyRun(runs, [&](std::size_t first, std::size_t step, std::size_t n) {
    const Run run{first, step, n};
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

}  // namespace

CryptStatus BlowFishEncryptText(const char* plaintext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(plaintext);
  const std::size_t key_length = TextLength(key);
  std::size_t padded = 0, key_rounded = 0, reach = 0, total = 0;
  if (!RoundedLength(length, kBlock, padded) || !RoundedLength(key_length, kBlock, key_rounded) ||
      !AddSize(padded, kKeyReads, reach)) {
    return STATUS_NO_MEMORY;
  }
  const std::size_t working = padded > key_rounded ? padded : key_rounded;
  // The last block's key string reads no further than 72 bytes past its start.
  const std::size_t key_used = key_length < reach ? key_length : reach;
  if (!AddSize(padded, key_used, total)) return STATUS_NO_MEMORY;

  ScratchBuffer<kStackBytes> work(total);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* text = work.data();
  std::uint8_t* key_copy = text + padded;
  PadPlainText(TextBytes(plaintext), length, text, padded);
  if (key_used > 0) std::memcpy(key_copy, key, key_used);

  RunBlocks<true>(text, padded, key_copy, key_length, working);
  // Every input has been read; nothing can fail from here on.
  HexEncode(text, padded, output);
  return STATUS_OK;
}

CryptStatus BlowFishDecryptText(const char* ciphertext, const char* key, char* output) noexcept {
  const std::size_t length = TextLength(ciphertext);
  if (length == 0 || length % (2 * kBlock) != 0) return STATUS_BAD_LENGTH;
  const std::size_t key_length = TextLength(key);
  const std::size_t bytes = length / 2;
  std::size_t key_rounded = 0, reach = 0, total = 0;
  if (!RoundedLength(key_length, kBlock, key_rounded) || !AddSize(bytes, kKeyReads, reach)) {
    return STATUS_NO_MEMORY;
  }
  const std::size_t working = bytes > key_rounded ? bytes : key_rounded;
  const std::size_t key_used = key_length < reach ? key_length : reach;
  if (!AddSize(bytes + 1, key_used, total)) return STATUS_NO_MEMORY;

  ScratchBuffer<kStackBytes> work(total);
  if (!work.ok()) return STATUS_NO_MEMORY;
  std::uint8_t* plain = work.data();
  std::uint8_t* key_copy = plain + bytes + 1;
  if (key_used > 0) std::memcpy(key_copy, key, key_used);
  HexDecode(ciphertext, bytes, plain);

  RunBlocks<false>(plain, bytes, key_copy, key_length, working);
  // Every decrypted byte goes out, the padding included; the caller's NUL
  // scan finds where the text ended.
  plain[bytes] = 0;
  CopyOut(output, plain, bytes + 1);
  return STATUS_OK;
}

}  // namespace velt

VELT_EXPORT CryptStatus BlowFishEncrypt(const char* plaintext, const char* key, char* output) {
  return velt::BlowFishEncryptText(plaintext, key, output);
}

VELT_EXPORT CryptStatus BlowFishDecrypt(const char* ciphertext, const char* key, char* output) {
  return velt::BlowFishDecryptText(ciphertext, key, output);
}
