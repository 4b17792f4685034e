// The text interface shared by the exported digests: the text is measured a
// piece at a time as it is digested, so that each piece is read from memory
// once and compressed while it is still in the cache; the whole blocks are
// compressed where the text lies (it is only read, never copied); the tail
// goes with the padding, through the digest's own block, which it wipes; the
// digest leaves as uppercase hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/md5.h"
#include "digest/sha512.h"
#include "support/wipe.h"
#include "text/hex.h"
#include "text/text.h"
#include "velt_crypt.h"

namespace velt {

// The digest of the NUL-terminated `text`, its bytes before the NUL.
// MD5: 32 uppercase hexadecimal digits and a NUL, 33 bytes.
CryptStatus MD5HexText(const char* text, char* output) noexcept;
// SHA-512: 128 uppercase hexadecimal digits and a NUL, 129 bytes.
CryptStatus SHA512HexText(const char* text, char* output) noexcept;

// The piece of the text measured at a time: a whole number of blocks of
// either digest, small enough to stay in the first-level cache.
inline constexpr std::size_t kDigestPiece = 8192;

// A digest call's working record: the digest and its digits, and the hash
// state.
template <typename Hash>
struct DigestWork {
  std::uint8_t digest[Hash::kDigestSize];
  char hex[2 * Hash::kDigestSize + 1];
  typename Hash::State state;
};

// Hash names the algorithm: its block and digest sizes, its state record, and
// Init, Compress (whole blocks) and Done (tail, padding and length). `work` is
// wiped before the call returns.
template <typename Hash>
CryptStatus DigestTextWith(DigestWork<Hash>& work, const char* text, char* output) noexcept {
  constexpr std::size_t kBlock = Hash::kBlockSize;
  static_assert(kDigestPiece % kBlock == 0);
  const std::uint8_t* bytes = TextBytes(text);
  std::size_t length = 0;  // measured so far, all of it compressed
  Hash::Init(work.state);
  for (;;) {
    const std::size_t n = TextLengthUpTo(text + length, kDigestPiece);
    const std::size_t whole = n - n % kBlock;
    Hash::Compress(work.state, bytes + length, whole / kBlock);
    length += whole;
    if (n < kDigestPiece) {
      Hash::Done(work.state, bytes + length, n - whole, length + n - whole, work.digest);
      break;
    }
  }
  HexDigits(work.digest, Hash::kDigestSize, work.hex);
  work.hex[2 * Hash::kDigestSize] = '\0';
  CopyOut(output, work.hex, sizeof work.hex);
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
CryptStatus DigestText(const char* text, char* output) noexcept {
  DigestWork<Hash> work;
  return DigestTextWith(work, text, output);
}

}  // namespace velt
