// The bitsliced AES's drivers: runs of blocks cut into batches, each batch
// under the schedule of its lanes' keys, and a text's blocks, whose keys
// repeat. The core (planes, circuits, rounds) is aes_bitsliced_core.h, the
// key schedules aes_bitsliced_schedule.cpp.
#include "cipher/aes_bitsliced.h"

#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_bitsliced_core.h"
#include "support/wipe.h"
#include "text/block_text.h"

namespace velt {

namespace {

using aes_bitsliced::Cipher;
using aes_bitsliced::Expand128;
using aes_bitsliced::Expand256;
using aes_bitsliced::kLanes;
using aes_bitsliced::LayOutKeys;
using aes_bitsliced::Load;
using aes_bitsliced::Schedule;
using aes_bitsliced::Store;
using aes_bitsliced::Word;

// Schedules made together, sharing their S-boxes.
constexpr std::size_t kGroup = 4;

// Where each block of a run finds its key: block k below `own` at
// keys + 16 k, every later block at keys + 16 (own + (k - own) % period).
struct BlockKeys {
  const std::uint8_t* keys;
  std::size_t own;
  std::size_t period;  // >= 1

  const std::uint8_t* Of(std::size_t k) const noexcept {
    return keys + 16 * (k < own ? k : own + (k - own) % period);
  }
};

// The blocks of a run at strides: block k read at in + k * in_stride and
// written at out + k * out_stride.
struct Blocks {
  const std::uint8_t* in;
  std::size_t in_stride;
  std::uint8_t* out;
  std::size_t out_stride;
  std::size_t count;

  // The lanes of the batch that starts at block `first`: kLanes, fewer at
  // the end.
  std::size_t LanesAt(std::size_t first) const noexcept {
    return count - first < kLanes ? count - first : kLanes;
  }
};

// The key arrangements that serve many batches. A batch that starts at block
// k >= own finds its keys in the arrangement (k - own) % period; when the
// period divides the batch (or two batches), one or two arrangements serve
// every such batch, and their schedules are kept for the whole run.
struct KeptArrangements {
  std::size_t count = 0;
  std::size_t phase[2] = {0, 0};
  std::size_t first[2] = {0, 0};  // the first batch of each

  // Which kept schedule serves the batch at block k: an index below `count`,
  // or 2 for none.
  std::size_t IndexOf(const BlockKeys& keys, std::size_t k) const noexcept {
    if (k < keys.own) return 2;
    const std::size_t p = (k - keys.own) % keys.period;
    for (std::size_t i = 0; i < count; ++i) {
      if (phase[i] == p) return i;
    }
    return 2;
  }
};

KeptArrangements FindKeptArrangements(const BlockKeys& keys, std::size_t count) noexcept {
  KeptArrangements kept;
  if (kLanes % keys.period != 0 && 2 * kLanes % keys.period != 0) return kept;
  for (std::size_t k = (keys.own + kLanes - 1) / kLanes * kLanes; k < count && kept.count < 2;
       k += kLanes) {
    const std::size_t phase = (k - keys.own) % keys.period;
    if (kept.count == 1 && kept.phase[0] == phase) break;  // the arrangements repeat
    kept.phase[kept.count] = phase;
    kept.first[kept.count++] = k;
  }
  return kept;
}

// Up to kGroup batches whose schedules are made together: the kept ones
// (first group only), then batches that no kept schedule serves, each with a
// schedule of its own (`made` of them, the group's last members).
struct Group {
  Schedule* members[kGroup];
  std::size_t firsts[kGroup];
  std::size_t lanes[kGroup];
  std::size_t size = 0;
  std::size_t made = 0;
};

// The next group: batches from block `next` on, which it moves past the
// batches it takes. `made` is room for kGroup schedules of the group's own.
Group NextGroup(const BlockKeys& keys, const Blocks& blocks, const KeptArrangements& arrangements,
                Schedule* kept, bool first_group, Schedule* made, std::size_t& next) noexcept {
  Group group;
  if (first_group) {
    for (std::size_t i = 0; i < arrangements.count; ++i) {
      group.members[group.size] = &kept[i];
      group.firsts[group.size] = arrangements.first[i];
      group.lanes[group.size++] = kLanes;
    }
  }
  for (; next < blocks.count && group.size < kGroup; next += kLanes) {
    if (arrangements.IndexOf(keys, next) < arrangements.count) continue;
    group.members[group.size] = &made[group.made++];
    group.firsts[group.size] = next;
    group.lanes[group.size++] = blocks.LanesAt(next);
  }
  return group;
}

// The schedules of a group's members from their lanes' keys, laid out for
// one direction.
void MakeSchedules(const Group& group, const BlockKeys& keys, bool encrypt) noexcept {
  const std::uint8_t* lane_keys[kGroup][kLanes] = {};
  for (std::size_t g = 0; g < group.size; ++g) {
    for (std::size_t j = 0; j < group.lanes[g]; ++j) lane_keys[g][j] = keys.Of(group.firsts[g] + j);
  }
  Expand128(group.members, group.size, group.lanes, lane_keys);
  for (std::size_t g = 0; g < group.size; ++g) LayOutKeys(*group.members[g], 10, encrypt);
}

template <bool Encrypt>
void RunBatch(const Schedule& ks, const Blocks& blocks, std::size_t first, Word q[8]) noexcept {
  const std::size_t n = blocks.LanesAt(first);
  Load(q, n, [&](std::size_t j) { return blocks.in + (first + j) * blocks.in_stride; });
  Cipher<Encrypt>(ks, 10, q);
  Store(q, n, blocks.out + first * blocks.out_stride, blocks.out_stride);
}

// AES-128 over a run of blocks, each under its key in `keys`. The kept
// schedules are made with the first group and serve their batches at once;
// every other batch runs under the schedule its group made for it.
template <bool Encrypt>
void Run128(const BlockKeys& keys, const Blocks& blocks) noexcept {
  if (blocks.count == 0) return;
  const KeptArrangements arrangements = FindKeptArrangements(keys, blocks.count);
  Schedule kept[2], made[kGroup];
  std::size_t made_used = 0;
  Word q[8];
  std::size_t next = 0;  // the next batch that may lack a schedule
  for (bool first_group = true;; first_group = false) {
    const Group group = NextGroup(keys, blocks, arrangements, kept, first_group, made, next);
    if (group.size == 0) break;
    MakeSchedules(group, keys, Encrypt);
    if (group.made > made_used) made_used = group.made;
    if (first_group) {
      for (std::size_t k = 0; k < blocks.count; k += kLanes) {
        const std::size_t i = arrangements.IndexOf(keys, k);
        if (i < arrangements.count) RunBatch<Encrypt>(kept[i], blocks, k, q);
      }
    }
    for (std::size_t g = group.size - group.made; g < group.size; ++g) {
      RunBatch<Encrypt>(*group.members[g], blocks, group.firsts[g], q);
    }
  }
  for (std::size_t i = 0; i < arrangements.count; ++i) WipeRecord(kept[i]);
  for (std::size_t i = 0; i < made_used; ++i) WipeRecord(made[i]);
  SecureWipe(q, sizeof q);
}

template <bool Encrypt>
void Run128(const std::uint8_t* keys, std::size_t own, std::size_t period, const std::uint8_t* in,
            std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
            std::size_t count) noexcept {
  Run128<Encrypt>(BlockKeys{keys, own, period == 0 ? 1 : period},
                  Blocks{in, in_stride, out, out_stride, count});
}

template <bool Encrypt>
void Run256(const std::uint8_t key[32], const std::uint8_t* in, std::uint8_t* out,
            std::size_t count) noexcept {
  if (count == 0) return;
  Schedule ks;
  Word q[8];
  Expand256(ks, key);
  LayOutKeys(ks, 14, Encrypt);
  for (std::size_t k = 0; k < count; k += kLanes) {
    const std::size_t n = count - k < kLanes ? count - k : kLanes;
    Load(q, n, [&](std::size_t j) { return in + 16 * (k + j); });
    Cipher<Encrypt>(ks, 14, q);
    Store(q, n, out + 16 * k, 16);
  }
  WipeRecord(ks);
  SecureWipe(q, sizeof q);
}

// A text's blocks in place, all keys taken together, so that blocks of
// different keys share batches: the keys of the blocks with a key of their
// own, then the keys that repeat after them (eight, or as many blocks as
// follow). Keys of more blocks than fit in the key buffer go first, a chunk
// at a time, each block under its own key.
template <bool Encrypt>
void RunText(std::uint8_t* data, const KeyRuns& runs, const std::uint8_t* key,
             std::size_t key_length) noexcept {
  constexpr std::size_t kBlock = 16, kKeyBlocks = 64;
  const std::size_t count = runs.count;
  const std::size_t shared = count - runs.own;
  const std::size_t period = shared == 0 ? 1 : (shared < runs.period ? shared : runs.period);
  std::uint8_t keys[kKeyBlocks * kBlock];
  std::size_t first = 0;
  while (runs.own - first + period > kKeyBlocks) {
    const std::size_t n = runs.own - first < kKeyBlocks ? runs.own - first : kKeyBlocks;
    StretchedBytes(key, key_length, first * kBlock, n * kBlock, keys);
    std::uint8_t* at = data + first * kBlock;
    Run128<Encrypt>(BlockKeys{keys, 0, n}, Blocks{at, kBlock, at, kBlock, n});
    first += n;
  }
  if (first < count) {
    // The blocks left: their own keys, then the repeating ones (none when
    // every block has a key of its own: that slot stays zero).
    const std::size_t own = runs.own - first;
    const std::size_t known = own + (shared < period ? shared : period);
    StretchedBytes(key, key_length, first * kBlock, known * kBlock, keys);
    std::memset(keys + known * kBlock, 0, (own + period - known) * kBlock);
    std::uint8_t* at = data + first * kBlock;
    Run128<Encrypt>(BlockKeys{keys, own, period}, Blocks{at, kBlock, at, kBlock, count - first});
  }
  SecureWipe(keys, sizeof keys);
}

}  // namespace

std::size_t AESBitslicedLanes() noexcept {
  return kLanes;
}

void AESBitslicedEncrypt128(const std::uint8_t* keys, std::size_t own, std::size_t period,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept {
  Run128<true>(keys, own, period, in, 16, out, 16, count);
}

void AESBitslicedDecrypt128(const std::uint8_t* keys, std::size_t own, std::size_t period,
                            const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept {
  Run128<false>(keys, own, period, in, 16, out, 16, count);
}

void AESBitslicedEncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                               std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                               std::size_t count) noexcept {
  Run128<true>(key, 0, 1, in, in_stride, out, out_stride, count);
}

void AESBitslicedDecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                               std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                               std::size_t count) noexcept {
  Run128<false>(key, 0, 1, in, in_stride, out, out_stride, count);
}

void AESBitslicedTextBlocks(std::uint8_t* data, const KeyRuns& runs, const std::uint8_t* key,
                            std::size_t key_length, bool encrypt) noexcept {
  if (encrypt) {
    RunText<true>(data, runs, key, key_length);
  } else {
    RunText<false>(data, runs, key, key_length);
  }
}

void AESBitslicedEncrypt256(const std::uint8_t key[32], const std::uint8_t* in, std::uint8_t* out,
                            std::size_t count) noexcept {
  Run256<true>(key, in, out, count);
}

void AESBitslicedDecrypt256(const std::uint8_t key[32], const std::uint8_t* in, std::uint8_t* out,
                            std::size_t count) noexcept {
  Run256<false>(key, in, out, count);
}

void AESBitslicedCounter256(const std::uint8_t key[32], std::size_t n, std::uint8_t* out) noexcept {
  Schedule ks;
  Expand256(ks, key);
  LayOutKeys(ks, 14, true);
  Word q[8];
  AESCounterStream<kLanes>(n, out, [&](std::uint8_t* staged, std::size_t batch) {
    Load(q, batch, [&](std::size_t j) { return staged + 16 * j; });
    Cipher<true>(ks, 14, q);
    Store(q, batch, staged, 16);
  });
  WipeRecord(ks);
  SecureWipe(q, sizeof q);
}

}  // namespace velt
