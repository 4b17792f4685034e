// The primitives that handle the library's secrets below RSA: the AES
// instruction paths, the portable digests (and SHA-512's other paths), the
// hexadecimal codec, and the random generator on the AES-instruction path.
#include <cstring>
#include <string>

#include "cipher/aes.h"
#include "ct.h"
#include "digest/md5.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "interface/hex.h"
#include "random/random_bytes.h"

namespace {

using velt_ct::Expect;
using velt_ct::Public;
using velt_ct::Secret;

void Aes() {
  if (!velt::AESHardwareAvailable()) {
    std::puts("no AES instructions: their paths are not checked");
    return;
  }
  std::uint8_t key[16], in[64], out[64], back[64];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i * 7);
  for (int i = 0; i < 64; ++i) in[i] = static_cast<std::uint8_t>(i * 13);
  Secret(key, sizeof key);
  Secret(in, sizeof in);
  velt::AESHardwareEncryptBlocks(key, in, 16, out, 16, 4);
  velt::AESHardwareDecryptBlocks(key, out, 16, back, 16, 4);
  Public(back, sizeof back);
  Public(in, sizeof in);
  Expect(std::memcmp(in, back, sizeof in) == 0, "aes round trip");
}

void Digests() {
  std::uint8_t data[256];
  for (int i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);
  Secret(data, sizeof data);
  std::uint32_t md5[4] = {1, 2, 3, 4};
  velt::MD5Compress(md5, data, 4);
  velt::SHA256State s256;
  velt::SHA256Init(s256);
  velt::SHA256CompressPortable(s256, data);
  if (velt::SHA256HardwareAvailable()) velt::SHA256Compress(s256, data + 64);
  for (const auto path :
       {velt::SHA512Path::kPortable, velt::SHA512Path::kBmi2, velt::SHA512Path::kVector}) {
    if (!velt::SHA512PathAvailable(path)) continue;
    std::uint64_t s512[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    velt::SHA512CompressWith(path, s512, data, 2);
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
  CryptStatus status = velt::RandomBytesAt(seed.c_str(), sizeof out, time, out);
  Public(&status, sizeof status);
  Expect(status == STATUS_OK, "random bytes");
}

}  // namespace

int main() {
  Aes();
  Digests();
  Hex();
  Random();
  return 0;
}
