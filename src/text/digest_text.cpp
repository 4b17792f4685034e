#include "text/digest_text.h"

#include "digest/md5.h"
#include "digest/sha512.h"

namespace velt {

namespace {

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

}  // namespace

CryptStatus MD5EncryptText(Text text, char* output) noexcept {
  return DigestText<MD5Hash>(text, output);
}

CryptStatus SHA512EncryptText(Text text, char* output) noexcept {
  return DigestText<SHA512Hash>(text, output);
}

}  // namespace velt
