// Every instruction-set path this CPU has against the others on one input:
// AES (a text's blocks both ways under the key runs of its key text, and the
// text functions), SHA-512's compression, Base64 both ways and the
// hexadecimal codec both ways and in both nibble orders. Every path must give
// the same bytes and the same status as the portable one. The input is a
// text, a NUL, and a key text.
#include <cstring>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "digest/sha512.h"
#include "encoding/base64.h"
#include "fuzz_support.h"
#include "text/block_text.h"
#include "text/cipher_text.h"
#include "text/hex.h"
#include "text/text.h"

namespace {

using velt_fuzz::Require;

// Calls run(path) for the portable path first, then every other path this
// CPU has.
template <typename Path, typename Run>
void EachPath(Run&& run) {
  for (const velt::PathNeeds<Path>& row : PathTable(Path{})) {
    if (row.path == Path::kPortable) run(row.path);
  }
  for (const velt::PathNeeds<Path>& row : PathTable(Path{})) {
    if (row.path != Path::kPortable && velt::Available(row.path)) run(row.path);
  }
}

// Every path's result equal to the first one's.
template <typename Path, typename Result, typename Compute>
void Agree(const char* what, Compute&& compute) {
  bool first = true;
  Result reference{};
  EachPath<Path>([&](Path path) {
    Result r = compute(path);
    if (first) {
      reference = r;
      first = false;
    } else {
      Require(r == reference, what);
    }
  });
}

void Aes(const std::string& text, const std::string& key) {
  const auto* key_bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const std::size_t count = text.size() / 16;
  const velt::KeyRuns runs = velt::BlockKeyRuns(count, 16, key.size(), count);
  for (const bool encrypt : {true, false}) {
    Agree<velt::AESPath, std::string>("aes text blocks", [&](velt::AESPath path) {
      std::string blocks = text.substr(0, 16 * count);
      velt::AESTextBlocks(reinterpret_cast<std::uint8_t*>(blocks.data()), runs, key_bytes,
                          key.size(), encrypt, path);
      return blocks;
    });
  }
  using Outcome = std::pair<int, std::string>;
  Agree<velt::AESPath, Outcome>("aes text", [&](velt::AESPath path) {
    std::vector<char> out(2 * velt_fuzz::Padded(text.size(), 16) + 1);
    const int status = velt::AESEncryptText(velt::TextOf(text.c_str()),
                                            velt::TextOf(key.c_str()), out.data(), path);
    return Outcome{status, std::string(out.data())};
  });
  // The text read as a ciphertext: every status and every output alike.
  Agree<velt::AESPath, Outcome>("aes decrypt text", [&](velt::AESPath path) {
    std::vector<char> out(text.size() / 2 + 1, '\x5A');
    const int status = velt::AESDecryptText(velt::TextOf(text.c_str()),
                                            velt::TextOf(key.c_str()), out.data(), path);
    return Outcome{status, std::string(out.data(), out.size())};
  });
}

void Sha512(const std::string& text) {
  const std::size_t blocks = text.size() / velt::kSHA512BlockSize;
  Agree<velt::SHA512Path, std::string>("sha-512 compression", [&](velt::SHA512Path path) {
    velt::SHA512State state;
    velt::SHA512Init(state);
    velt::SHA512Compress(state, reinterpret_cast<const std::uint8_t*>(text.data()), blocks, path);
    return std::string(reinterpret_cast<const char*>(state.words), sizeof state.words);
  });
}

void Base64(const std::string& text) {
  using Outcome = std::pair<int, std::string>;
  Agree<velt::Base64Path, Outcome>("base64 encode", [&](velt::Base64Path path) {
    std::vector<char> out(4 * (text.size() / 3 + 1) + 1, '\x5A');
    const int status = velt::Base64EncodeText(velt::TextOf(text.c_str()), out.data(), path);
    return Outcome{status, std::string(out.data(), out.size())};
  });
  Agree<velt::Base64Path, Outcome>("base64 decode", [&](velt::Base64Path path) {
    std::vector<char> out(text.size() / 4 * 3 + 1, '\x5A');
    const int status = velt::Base64DecodeText(velt::TextOf(text.c_str()), out.data(), path);
    return Outcome{status, std::string(out.data(), out.size())};
  });
}

void Hex(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size(), m = text.size() / 2;
  Agree<velt::HexPath, std::string>("hex digits", [&](velt::HexPath path) {
    std::string high(2 * n, '?'), low(2 * n, '?');
    velt::HexDigits<velt::NibbleOrder::kHighFirst>(bytes, n, high.data(), path);
    velt::HexDigits<velt::NibbleOrder::kLowFirst>(bytes, n, low.data(), path);
    return high + low;
  });
  Agree<velt::HexPath, std::string>("hex bytes", [&](velt::HexPath path) {
    std::string high(m, '?'), low(m, '?');
    velt::HexBytes<velt::NibbleOrder::kHighFirst>(text.data(), m,
                                                  reinterpret_cast<std::uint8_t*>(high.data()),
                                                  path);
    velt::HexBytes<velt::NibbleOrder::kLowFirst>(text.data(), m,
                                                 reinterpret_cast<std::uint8_t*>(low.data()), path);
    return high + low;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto texts = velt_fuzz::Texts(data, size, 2);
  const std::string& text = texts[0];
  const std::string& key = texts[1];
  Aes(text, key);
  Sha512(text);
  Base64(text);
  Hex(text);
  return 0;
}
