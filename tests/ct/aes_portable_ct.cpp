// The bitsliced AES, the library's portable AES path, with its keys and
// blocks secret: every shape of a run of block keys, blocks at strides,
// AES-256 and the counter stream, the path's dispatch and the text cipher's
// blocks. Lengths and counts are public.
#include <cstdint>
#include <cstring>

#include "cipher/aes.h"
#include "cipher/aes_bitsliced.h"
#include "ct.h"
#include "text/block_text.h"

using velt_ct::Expect;
using velt_ct::Public;
using velt_ct::Secret;

int main() {
  constexpr std::size_t kBlocks = 21;  // two batches and a partial one on every build
  std::uint8_t keys[16 * kBlocks], data[16 * kBlocks], out[16 * kBlocks], back[16 * kBlocks];
  std::uint8_t key256[32];
  for (std::size_t i = 0; i < sizeof keys; ++i) keys[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
  for (std::size_t i = 0; i < sizeof key256; ++i) key256[i] = static_cast<std::uint8_t>(i * 3);

  Secret(keys, sizeof keys);
  Secret(data, sizeof data);
  Secret(key256, sizeof key256);

  // A key per block, keys with a period dividing the batch and not, one key,
  // and keys of their own before a period.
  const std::size_t shapes[][2] = {{0, kBlocks}, {0, 8}, {0, 3}, {0, 1}, {1, 8}, {5, 3}};
  for (const auto& shape : shapes) {
    velt::AESBitslicedEncrypt128(keys, shape[0], shape[1], data, out, kBlocks);
    velt::AESBitslicedDecrypt128(keys, shape[0], shape[1], out, back, kBlocks);
  }
  velt::AESBitslicedEncryptBlocks(keys, data, 32, out, 32, kBlocks / 2);
  velt::AESBitslicedDecryptBlocks(keys, out, 32, back, 32, kBlocks / 2);
  velt::AESBitslicedEncrypt256(key256, data, out, kBlocks);
  velt::AESBitslicedDecrypt256(key256, out, back, kBlocks);
  velt::AESBitslicedCounter256(key256, 16 * kBlocks - 3, out);
  // The same code as the library's portable path, through its dispatch.
  velt::AESEncryptBlocks(keys, data, 16, out, 16, kBlocks, velt::AESPath::kPortable);
  velt::AESDecryptBlocks(keys, out, 16, back, 16, kBlocks, velt::AESPath::kPortable);
  velt::AES256CounterBlocks(key256, 16 * kBlocks - 3, out, velt::AESPath::kPortable);
  // The text cipher's blocks: a short key text (one block of its own, then
  // the repeating keys) and one as long as the text.
  for (const std::size_t key_length : {std::size_t{20}, sizeof keys}) {
    std::memcpy(out, data, sizeof data);
    const velt::KeyRuns runs = velt::BlockKeyRuns(kBlocks, 16, key_length, kBlocks);
    velt::AESBitslicedTextBlocks(out, runs, keys, key_length, true);
    velt::AESBitslicedTextBlocks(out, runs, keys, key_length, false);
  }

  Public(back, sizeof back);
  Public(data, sizeof data);
  Expect(std::memcmp(back, data, sizeof data) == 0, "bitsliced aes round trip");
  return 0;
}
