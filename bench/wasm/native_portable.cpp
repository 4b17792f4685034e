// The benchmark's native side on the portable paths, as the WebAssembly build
// runs them: AES through the text cipher on the bitsliced path, SHA-512's
// portable compression, and RSA decryption through the export (build the core
// with VELT_LIMB32 for the engine's 32-bit limbs). Linked with the static core;
// prints one line per workload: its name and the median nanoseconds per call.
//   native_portable MODULUS PRIVATE_EXPONENT CIPHERTEXT
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "digest/sha512.h"
#include "text/cipher_text.h"
#include "velt_crypt.h"

namespace {

// Median of 7 batches, each of enough calls to last about 50 ms.
double Median(const std::function<void()>& call) {
  using Clock = std::chrono::steady_clock;
  call();
  std::size_t n = 1;
  for (;;) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) call();
    if (Clock::now() - start > std::chrono::milliseconds(50)) break;
    n *= 2;
  }
  std::vector<double> batches;
  for (int b = 0; b < 7; ++b) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) call();
    batches.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                      static_cast<double>(n));
  }
  std::sort(batches.begin(), batches.end());
  return batches[3];
}

std::string Text(std::size_t n) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(1 + (i * 131) % 255);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MODULUS PRIVATE_EXPONENT CIPHERTEXT\n", argv[0]);
    return 2;
  }
  const std::string aes_text = Text(64 << 10);
  const std::string key = "sixteen byte key";
  std::vector<char> aes_out(2 * aes_text.size() + 33);
  const velt::Text t(reinterpret_cast<const std::uint8_t*>(aes_text.data()), aes_text.size());
  const velt::Text k(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  std::printf("aes_64k %.0f\n", Median([&] {
                velt::AESEncryptText(t, k, aes_out.data(), velt::AESPath::kPortable);
              }));

  const std::string sha_text = Text(1 << 20);
  std::uint8_t digest[velt::kSHA512DigestSize];
  std::printf("sha512_1m %.0f\n", Median([&] {
                velt::SHA512State state;
                velt::SHA512Init(state);
                const auto* data = reinterpret_cast<const std::uint8_t*>(sha_text.data());
                const std::size_t blocks = sha_text.size() / 128;
                velt::SHA512Compress(state, data, blocks, velt::SHA512Path::kPortable);
                velt::SHA512Done(state, data + 128 * blocks, sha_text.size() % 128, sha_text.size(),
                                 digest);
              }));

  std::vector<char> rsa_out(std::strlen(argv[3]) / 4 + 1);
  std::printf("rsa2048_decrypt %.0f\n", Median([&] {
                if (RSADecrypt(argv[3], argv[1], argv[2], rsa_out.data()) != STATUS_OK)
                  std::abort();
              }));
  return 0;
}
