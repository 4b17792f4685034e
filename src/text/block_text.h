// The block-text rules of the three block-cipher interfaces: the padded
// length, padding with the counting bytes 0, 1, 2, ..., key stretching with
// runs of 0xFF down to 0x80 (made a block at a time, never in full), and which
// blocks share a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "velt_crypt_size.h"

namespace velt {

// P(L, B), the padded length: B when L < B, L when L is a positive multiple
// of B, otherwise L rounded up to the next multiple of B; the rule of the
// public size helpers, whose VeltCryptPaddedLength it calls. Returns false on
// size_t overflow.
inline bool PaddedLength(std::size_t length, std::size_t block, std::size_t& out) noexcept {
  out = VeltCryptPaddedLength(length, block);
  return out != 0;
}

// Fills padded[0 .. padded_length) with the text (length L <= padded_length)
// followed by the bytes 0, 1, 2, ... up to padded_length. The caller passes
// padded_length = P(L, B); for L = 0 that is one whole block of padding.
void PadPlainText(const std::uint8_t* text, std::size_t length, std::uint8_t* padded,
                  std::size_t padded_length) noexcept;

// The byte at position p >= K of any stretched key of length K.
constexpr std::uint8_t StretchByte(std::size_t p, std::size_t key_length) noexcept {
  return static_cast<std::uint8_t>(0xFF - ((p - key_length) % 128));
}

// n bytes of the stretched key from position `from` on, made from the key
// text alone: the stretched key never has to exist in full.
inline void StretchedBytes(const std::uint8_t* key, std::size_t key_length, std::size_t from,
                           std::size_t n, std::uint8_t* out) noexcept {
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t p = from + t;
    out[t] = p < key_length ? key[p] : StretchByte(p, key_length);
  }
}

// Which blocks of a text share a key. Block i is keyed by stretched-key bytes
// from position i * block on. A block that starts inside the key text has a
// key of its own. From the first block that starts at or past its end, the
// key bytes are the stretching runs, which repeat every 128 bytes: block i and
// block i + 128 / block have the same key. So the blocks fall into runs, each
// under one key:
//   blocks [0, own)            one run each;
//   blocks [own, shared_end)   `period` runs, the blocks own + s, own + s +
//                              period, ... for s = 0 .. period - 1;
//   blocks [shared_end, count) one run each (Blowfish's last blocks, whose key
//                              string is cut short by the end of the key).
struct KeyRuns {
  std::size_t count = 0;
  std::size_t own = 0;
  std::size_t shared_end = 0;
  std::size_t period = 1;
};

// The runs of `count` blocks of `block` bytes under a key text of
// `key_length` bytes. Blocks at `shared_end` and after are not shared.
inline KeyRuns BlockKeyRuns(std::size_t count, std::size_t block, std::size_t key_length,
                            std::size_t shared_end) noexcept {
  KeyRuns runs;
  runs.count = count;
  const std::size_t own = key_length / block + (key_length % block != 0 ? 1 : 0);
  runs.own = own < count ? own : count;
  runs.shared_end = shared_end < runs.own ? runs.own : (shared_end > count ? count : shared_end);
  runs.period = 128 / block;
  return runs;
}

// Calls run(first, step, n) for each run: the blocks first, first + step, ...,
// n of them, all under the key of block `first`.
template <typename Run>
void ForEachKeyRun(const KeyRuns& runs, Run&& run) noexcept {
  for (std::size_t i = 0; i < runs.own; ++i) run(i, std::size_t{1}, std::size_t{1});
  for (std::size_t s = 0; s < runs.period && runs.own + s < runs.shared_end; ++s) {
    const std::size_t first = runs.own + s;
    run(first, runs.period, (runs.shared_end - 1 - first) / runs.period + 1);
  }
  for (std::size_t i = runs.shared_end; i < runs.count; ++i) {
    run(i, std::size_t{1}, std::size_t{1});
  }
}

}  // namespace velt
