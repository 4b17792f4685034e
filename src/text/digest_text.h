// The text interface shared by the exported digests: the text passes through
// a working record of the call's own, a run of whole blocks at a time; the
// tail goes with the padding; the digest leaves as uppercase hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digest/md5.h"
#include "digest/sha512.h"
#include "support/wipe.h"
#include "text/hex.h"
#include "text/text.h"
#include "velt_crypt.h"

namespace velt {

// MD5: 32 uppercase hexadecimal digits and a NUL, 33 bytes.
CryptStatus MD5EncryptText(Text text, char* output) noexcept;
// SHA-512: 128 uppercase hexadecimal digits and a NUL, 129 bytes.
CryptStatus SHA512EncryptText(Text text, char* output) noexcept;

// A digest call's working record: the stack copy of the text, a chunk of
// whole blocks at a time, the digest and its digits, and the hash state.
template <typename Hash>
struct DigestWork {
  std::uint8_t chunk[16 * Hash::kBlockSize];
  std::uint8_t digest[Hash::kDigestSize];
  char hex[2 * Hash::kDigestSize + 1];
  typename Hash::State state;
};

// Hash names the algorithm: its block and digest sizes, its state record, and
// Init, Compress (whole blocks) and Done (tail, padding and length). `work` is
// wiped before the call returns (every byte that held any of the text).
template <typename Hash>
CryptStatus DigestTextWith(DigestWork<Hash>& work, Text text, char* output) noexcept {
  constexpr std::size_t kBlock = Hash::kBlockSize;
  const std::size_t length = text.size();
  const std::size_t whole = length - length % kBlock;
  Hash::Init(work.state);
  for (std::size_t at = 0; at < whole; at += sizeof work.chunk) {
    const std::size_t n = whole - at < sizeof work.chunk ? whole - at : sizeof work.chunk;
    std::memcpy(work.chunk, text.data() + at, n);
    Hash::Compress(work.state, work.chunk, n / kBlock);
  }
  Hash::Done(work.state, text.data() + whole, length - whole, length, work.digest);
  HexDigits(work.digest, Hash::kDigestSize, work.hex);
  work.hex[2 * Hash::kDigestSize] = '\0';
  CopyOut(output, work.hex, sizeof work.hex);
  // Only the bytes that held any of the text need wiping.
  SecureWipe(work.chunk, whole < sizeof work.chunk ? whole : sizeof work.chunk);
  SecureWipe(work.digest, sizeof work.digest);
  SecureWipe(work.hex, sizeof work.hex);
  WipeRecord(work.state);
  return STATUS_OK;
}

// The two exported digests as Hash.
struct MD5Hash {
  static constexpr std::size_t kBlockSize = kMD5BlockSize;
  static constexpr std::size_t kDigestSize = kMD5DigestSize;
  using State = MD5State;
  static void Init(State& state) noexcept { MD5Init(state); }
  static void Compress(State& state, const std::uint8_t* data, std::size_t blocks) noexcept {
    MD5Compress(state, data, blocks);
  }
  static void Done(State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
                   std::uint8_t* digest) noexcept {
    MD5Done(state, tail, rest, length, digest);
  }
};

struct SHA512Hash {
  static constexpr std::size_t kBlockSize = kSHA512BlockSize;
  static constexpr std::size_t kDigestSize = kSHA512DigestSize;
  using State = SHA512State;
  static void Init(State& state) noexcept { SHA512Init(state); }
  static void Compress(State& state, const std::uint8_t* data, std::size_t blocks) noexcept {
    SHA512Compress(state, data, blocks);
  }
  static void Done(State& state, const std::uint8_t* tail, std::size_t rest, std::size_t length,
                   std::uint8_t* digest) noexcept {
    SHA512Done(state, tail, rest, length, digest);
  }
};

template <typename Hash>
CryptStatus DigestText(Text text, char* output) noexcept {
  DigestWork<Hash> work;
  return DigestTextWith(work, text, output);
}

}  // namespace velt
