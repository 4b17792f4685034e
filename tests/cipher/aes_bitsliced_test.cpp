// The bitsliced AES against OpenSSL on random keys and blocks: every batch
// length and key period, blocks at strides, AES-256 and the random
// generator's counter stream (on every AES path).
#include <gtest/gtest.h>
#include <openssl/aes.h>

#include <algorithm>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_bitsliced.h"
#include "helpers/paths.h"
#include "helpers/test_util.h"

namespace velt {
namespace {

using velt_test::ToHex;

// Feeds random keys and blocks to the batch functions and checks each output block against
// OpenSSLEncrypt, which handles one block at a time. Decryption is then checked by recovering the
// input from output that has already been verified. Fill draws from a generator created per test
// by MakeRng, so the order of the Fill calls decides the data. The counter test instead builds its
// expected stream block by block and compares it on each path given by ForEachPath.
void Fill(std::vector<std::uint8_t>& v, std::mt19937_64& rng) {
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
}

// Expands the key afresh on each call, so no schedule carries over between blocks. `bits` is 128
// or 256 and must match the bytes behind `key`.
std::vector<std::uint8_t> OpenSSLEncrypt(const std::uint8_t* key, int bits,
                                         const std::uint8_t* in) {
  AES_KEY ks;
  AES_set_encrypt_key(key, bits, &ks);
  std::vector<std::uint8_t> out(16);
  AES_encrypt(in, out.data(), &ks);
  return out;
}

TEST(AESBitslicedOracle, Aes128MatchesOpenSSL) {
  auto rng = velt_test::MakeRng(22);
  const std::size_t lanes = AESBitslicedLanes();
  for (int round = 0; round < 300; ++round) {
    // Keys of a text's blocks: `own` of their own, then `period` repeating.
    const std::size_t count = 1 + rng() % (4 * lanes);
    // Even rounds have no own keys; odd rounds draw from 0 to count, and count means that the
    // repeating keys go unused.
    const std::size_t own = round % 2 == 0 ? 0 : rng() % (count + 1);
    // The choice by round % 4 is tied to the parity above: periods 1 and count occur with no own
    // keys, 8 and the random one with a random `own`.
    const std::size_t periods[] = {1, 8, count, static_cast<std::size_t>(1 + rng() % count)};
    const std::size_t period = periods[round % 4];
    std::vector<std::uint8_t> keys(16 * (own + period)), in(16 * count), out(16 * count),
        back(16 * count);
    Fill(keys, rng);
    Fill(in, rng);
    if (round == 0) std::fill(keys.begin(), keys.end(), 0x00);  // an ordinary key
    if (round == 1) std::fill(keys.begin(), keys.end(), 0x80);  // high bytes
    if (round == 2) std::fill(in.begin(), in.end(), 0xFF);
    AESBitslicedEncrypt128(keys.data(), own, period, in.data(), out.data(), count);
    for (std::size_t k = 0; k < count; ++k) {
      // With own 3 and period 8, block 12 uses key 3 + 9 % 8 = 4, and block 11 is back at key 3.
      const std::size_t index = k < own ? k : own + (k - own) % period;
      const auto ref = OpenSSLEncrypt(keys.data() + 16 * index, 128, in.data() + 16 * k);
      ASSERT_EQ(ToHex(out.data() + 16 * k, 16), ToHex(ref.data(), 16))
          << round << " " << count << " " << own << " " << period << " " << k;
    }
    AESBitslicedDecrypt128(keys.data(), own, period, out.data(), back.data(), count);
    ASSERT_EQ(ToHex(back.data(), back.size()), ToHex(in.data(), in.size())) << round;
  }
}

TEST(AESBitslicedOracle, StridedBlocksUnderOneKey) {
  auto rng = velt_test::MakeRng(23);
  // Counts sit on both sides of 8 and 16, so partly filled groups of blocks are covered.
  for (const std::size_t count : {1u, 7u, 8u, 9u, 17u, 40u}) {
    for (const std::size_t stride : {16u, 48u, 128u}) {
      // The A5 fill makes a stray write into a gap visible.
      std::vector<std::uint8_t> key(16), in(count * stride), out(count * stride, 0xA5);
      Fill(key, rng);
      Fill(in, rng);
      AESBitslicedEncryptBlocks(key.data(), in.data(), stride, out.data(), stride, count);
      for (std::size_t k = 0; k < count; ++k) {
        const auto ref = OpenSSLEncrypt(key.data(), 128, in.data() + k * stride);
        ASSERT_EQ(ToHex(out.data() + k * stride, 16), ToHex(ref.data(), 16)) << count << " " << k;
        // Bytes between the blocks are left alone.
        for (std::size_t i = 16; i < stride; ++i) ASSERT_EQ(out[k * stride + i], 0xA5);
      }
      // Decrypts in place, so input and output share both memory and stride.
      AESBitslicedDecryptBlocks(key.data(), out.data(), stride, out.data(), stride, count);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(ToHex(out.data() + k * stride, 16), ToHex(in.data() + k * stride, 16));
      }
    }
  }
}

TEST(AESBitslicedOracle, Aes256MatchesOpenSSL) {
  auto rng = velt_test::MakeRng(24);
  for (int round = 0; round < 100; ++round) {
    // From 1 to 40 blocks, so partial batches occur too.
    const std::size_t count = 1 + rng() % 40;
    std::vector<std::uint8_t> key(32), in(16 * count), out(16 * count), back(16 * count);
    Fill(key, rng);
    Fill(in, rng);
    AESBitslicedEncrypt256(key.data(), in.data(), out.data(), count);
    for (std::size_t k = 0; k < count; ++k) {
      const auto ref = OpenSSLEncrypt(key.data(), 256, in.data() + 16 * k);
      ASSERT_EQ(ToHex(out.data() + 16 * k, 16), ToHex(ref.data(), 16)) << round << " " << k;
    }
    AESBitslicedDecrypt256(key.data(), out.data(), back.data(), count);
    ASSERT_EQ(ToHex(back.data(), back.size()), ToHex(in.data(), in.size())) << round;
  }
}

TEST(AES256Counter, EveryPathMatchesOpenSSL) {
  // Counter blocks from 1, little-endian; 4,200 bytes carry into the second
  // counter byte. Exactly n bytes are written.
  auto rng = velt_test::MakeRng(25);
  for (const std::size_t n : {1u, 15u, 16u, 17u, 63u, 127u, 128u, 129u, 512u, 4200u}) {
    std::vector<std::uint8_t> key(32);
    Fill(key, rng);
    std::vector<std::uint8_t> expected;
    // The first byte is 1 and the rest are zero: the stream starts at counter 1, not 0.
    std::uint8_t counter[16] = {1};
    while (expected.size() < n) {
      const auto block = OpenSSLEncrypt(key.data(), 256, counter);
      expected.insert(expected.end(), block.begin(), block.end());
      // Adds one with carry: a byte that wraps to 0 passes the increment on, and any other result
      // stops the loop. After FF 00 comes 00 01, reached at block 256; 4,200 bytes take 263
      // blocks.
      for (int i = 0; i < 16 && ++counter[i] == 0; ++i) {
      }
    }
    // Whole blocks were appended, so the last is cut: n = 17 keeps one byte of the second.
    expected.resize(n);
    velt_test::ForEachPath<AESPath>([&](AESPath path) {
      // The 16 spare bytes catch a path that writes its last block whole.
      std::vector<std::uint8_t> out(n + 16, 0xA5);
      AES256CounterBlocks(key.data(), n, out.data(), path);
      EXPECT_EQ(ToHex(out.data(), n), ToHex(expected.data(), n)) << n;
      for (std::size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << n;
    });
  }
}

}  // namespace
}  // namespace velt
