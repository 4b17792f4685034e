// The text interface shared by the exported digests: the text passes through
// a working buffer of the call's own, a run of whole blocks at a time; the
// tail goes with the padding; the digest leaves as uppercase hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/hex.h"
#include "interface/text.h"
#include "support/wipe.h"
#include "velt_crypt.h"

namespace velt {

// Hash names the algorithm: its block and digest sizes, its state record, and
// Start, Compress (whole blocks) and Finish (tail, padding and length).
template <typename Hash>
CryptStatus DigestText(const char* text, char* output) noexcept {
  constexpr std::size_t kBlock = Hash::kBlockSize;
  constexpr std::size_t kDigest = Hash::kDigestSize;
  const std::size_t length = TextLength(text);
  struct {
    std::uint8_t chunk[16 * kBlock];
    std::uint8_t digest[kDigest];
    char hex[2 * kDigest + 1];
  } work;
  const std::size_t whole = length - length % kBlock;
  typename Hash::State state;
  Hash::Start(state);
  for (std::size_t at = 0; at < whole; at += sizeof work.chunk) {
    const std::size_t n = whole - at < sizeof work.chunk ? whole - at : sizeof work.chunk;
    std::memcpy(work.chunk, text + at, n);
    Hash::Compress(state, work.chunk, n / kBlock);
  }
  Hash::Finish(state, TextBytes(text) + whole, length - whole, length, work.digest);
  HexEncode(work.digest, kDigest, work.hex);
  CopyOut(output, work.hex, sizeof work.hex);
  // Only the bytes that held any of the text need wiping.
  SecureWipe(work.chunk, whole < sizeof work.chunk ? whole : sizeof work.chunk);
  SecureWipe(work.digest, sizeof work.digest);
  SecureWipe(work.hex, sizeof work.hex);
  WipeRecord(state);
  return STATUS_OK;
}

}  // namespace velt
