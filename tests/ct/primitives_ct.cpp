// The primitives that handle the library's secrets below RSA: every AES path
// this CPU has (the bitsliced code in depth in aes_portable_ct.cpp), the
// portable digests (and SHA-512's other paths), the hexadecimal codec, and
// the random generator on every AES path.
#include <cstring>
#include <string>

#include "cipher/aes.h"
#include "ct.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "random/random_bytes.h"
#include "text/hex.h"

namespace {

using velt_ct::Expect;
using velt_ct::Public;
using velt_ct::Secret;

void Aes() {
  for (const auto& row : PathTable(velt::AESPath{})) {
    if (!velt::Available(row.path)) {
      std::printf("no %s instructions: that path is not checked\n", row.name);
      continue;
    }
    std::uint8_t key[16], in[64], out[64], back[64];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i * 7);
    for (int i = 0; i < 64; ++i) in[i] = static_cast<std::uint8_t>(i * 13);
    Secret(key, sizeof key);
    Secret(in, sizeof in);
    velt::AESEncryptBlocks(key, in, 16, out, 16, 4, row.path);
    velt::AESDecryptBlocks(key, out, 16, back, 16, 4, row.path);
    Public(back, sizeof back);
    Public(in, sizeof in);
    Expect(std::memcmp(in, back, sizeof in) == 0, "aes round trip");
  }
}

// Every path of each digest that this CPU has.
void Digests() {
  std::uint8_t data[256];
  for (int i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);
  Secret(data, sizeof data);
  velt::MD5State md5;
  velt::MD5Init(md5);
  velt::MD5Compress(md5, data, 4);
  for (const auto& row : velt::PathTable(velt::SHA256Path{})) {
    if (!velt::Available(row.path)) continue;
    velt::SHA256State s256;
    velt::SHA256Init(s256);
    velt::SHA256Compress(s256, data, row.path);
  }
  for (const auto& row : velt::PathTable(velt::SHA512Path{})) {
    if (!velt::Available(row.path)) continue;
    velt::SHA512State s512;
    velt::SHA512Init(s512);
    velt::SHA512Compress(s512, data, 2, row.path);
  }
}

void Hex() {
  // Lengths on both sides of the vector code's 16 bytes.
  for (const std::size_t n : {1u, 15u, 16u, 17u, 40u}) {
    std::uint8_t bytes[40], back[40];
    char text[81];
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(37 * i + 11);
    Secret(bytes, n);
    velt::HexEncode(bytes, n, text);
    velt::HexDecode(text, n, back);
    Public(back, n);
    Public(bytes, n);
    Expect(std::memcmp(bytes, back, n) == 0, "hex round trip");
  }
}

void Random() {
  // The seed text's digits are secret; its length is not.
  std::string seed = "0123456789abcdef0123456789abcdef0123456789abcdef";
  velt_ct::SecretDigits(seed.data(), seed.size());
  std::uint8_t out[100];
  const velt::UtcTime time{2026, 12, 24, 21, 0, 0, 0};
  for (const auto& row : PathTable(velt::AESPath{})) {
    if (!velt::Available(row.path)) continue;
    CryptStatus status = velt::RandomBytesAt(seed.c_str(), sizeof out, time, out, row.path);
    Public(&status, sizeof status);
    Expect(status == STATUS_OK, "random bytes");
  }
}

}  // namespace

int main() {
  Aes();
  Digests();
  Hex();
  Random();
  return 0;
}
