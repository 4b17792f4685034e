// The ARMv8 Cryptography Extensions paths: which features a word of
// hardware-capability bits names (on every build), and on aarch64 processors
// that have them, AES, SHA-256 and SHA-512 against FIPS vectors and against
// the portable code. No OpenSSL, so that cross-built suites run it.
#include <gtest/gtest.h>

#include <vector>

#include "cipher/aes_armv8.h"
#include "cipher/aes_bitsliced.h"
#include "digest/sha256.h"
#include "digest/sha2_armv8.h"
#include "digest/sha512.h"
#include "support/cpu_arm.h"
#include "support/endian.h"
#include "support/test_util.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

// Tests the mapping from capability bits to features on every platform, then, on aarch64 alone,
// runs the instruction-based AES, SHA-256 and SHA-512. Each of those tests first asks
// ReadArmCryptoFeatures and skips if the processor lacks the instructions. AES and the hashes
// start from a published vector where one applies, then compare random data with the bitsliced or
// portable code. The hash tests call the compression functions directly, so they set up the state
// and pad the message themselves.
TEST(ArmCryptoFeatures, NamedByTheHardwareCapabilityBits) {
  // AT_HWCAP bits of aarch64 Linux: AES 1 << 3, SHA2 1 << 6, SHA512 1 << 21.
  struct Case {
    std::uint64_t hwcap;
    bool aes, sha256, sha512;
  };
  // Each row gives a word and the three flags expected from it. SHA-512 needs both its own bit and
  // the SHA2 bit, so bit 21 alone yields nothing. The last row sets all the other bits and must
  // also yield nothing.
  const Case cases[] = {
      {0, false, false, false},
      {1u << 3, true, false, false},
      {1u << 6, false, true, false},
      {(1u << 6) | (1u << 21), false, true, true},
      {1u << 21, false, false, false},  // never reported without SHA2
      {(1u << 3) | (1u << 6) | (1u << 21), true, true, true},
      {~std::uint64_t{0} & ~std::uint64_t{(1u << 3) | (1u << 6) | (1u << 21)}, false, false, false},
  };
  for (const auto& c : cases) {
    const ArmCryptoFeatures f = ArmCryptoFeaturesOf(c.hwcap);
    EXPECT_EQ(f.aes, c.aes) << std::hex << c.hwcap;
    EXPECT_EQ(f.sha256, c.sha256) << std::hex << c.hwcap;
    EXPECT_EQ(f.sha512, c.sha512) << std::hex << c.hwcap;
  }
#if !defined(__aarch64__)
  // Other processors must report no features, whatever the machine running the test offers.
  const ArmCryptoFeatures here = ReadArmCryptoFeatures();
  EXPECT_FALSE(here.aes || here.sha256 || here.sha512);
#endif
}

#if defined(__aarch64__)

void Fill(std::vector<std::uint8_t>& v, std::mt19937_64& rng) {
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
}

TEST(AESArmv8, Fips197AndTheBitslicedCode) {
  // Building for aarch64 doesn't guarantee the extensions, and running the instructions without
  // them would fault. GTEST_SKIP returns from the test, so nothing below it runs.
  if (!ReadArmCryptoFeatures().aes) GTEST_SKIP() << "no AES instructions on this processor";
  // FIPS 197, Appendix C.1, as nine copies (past the four kept in flight).
  const auto key = FromHex("000102030405060708090A0B0C0D0E0F");
  const auto plain = FromHex("00112233445566778899AABBCCDDEEFF");
  std::vector<std::uint8_t> data;
  for (int k = 0; k < 9; ++k) data.insert(data.end(), plain.begin(), plain.end());
  // Encrypts in place. Nine blocks make two groups of four and one left over, so both the grouped
  // and the single-block handling are used.
  AESArmv8EncryptBlocks(key.data(), data.data(), 16, data.data(), 16, 9);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(ToHex(data.data() + 16 * k, 16), "69C4E0D86A7B0430D8CDB78070B4C55A") << k;
  }
  AESArmv8DecryptBlocks(key.data(), data.data(), 16, data.data(), 16, 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(ToHex(data.data() + 16 * k, 16), ToHex(plain.data(), 16));

  auto rng = velt_test::MakeRng(31);
  // Counts lie on both sides of the group of four, and 17 leaves one block after four groups.
  for (const std::size_t count : {1u, 3u, 4u, 5u, 17u}) {
    for (const std::size_t stride : {16u, 48u}) {
      std::vector<std::uint8_t> k(16), in(count * stride), out(count * stride),
          expected(count * stride);
      Fill(k, rng);
      Fill(in, rng);
      AESArmv8EncryptBlocks(k.data(), in.data(), stride, out.data(), stride, count);
      // The bitsliced code serves as the reference because it needs no special instructions and no
      // OpenSSL.
      AESBitslicedEncryptBlocks(k.data(), in.data(), stride, expected.data(), stride, count);
      for (std::size_t b = 0; b < count; ++b) {
        // Just the 16 bytes of each block are compared; with stride 48 the 32 bytes between blocks
        // are not looked at.
        ASSERT_EQ(ToHex(out.data() + b * stride, 16), ToHex(expected.data() + b * stride, 16));
      }
      // Decrypts over its own input, at the same stride.
      AESArmv8DecryptBlocks(k.data(), out.data(), stride, out.data(), stride, count);
      for (std::size_t b = 0; b < count; ++b) {
        ASSERT_EQ(ToHex(out.data() + b * stride, 16), ToHex(in.data() + b * stride, 16));
      }
    }
  }
}

TEST(AESArmv8, CounterStreamMatchesTheBitslicedCode) {
  if (!ReadArmCryptoFeatures().aes) GTEST_SKIP() << "no AES instructions on this processor";
  // FIPS 197, Appendix C.3 first: AES-256 of one block through the stream's
  // block function is checked by the bitsliced code's own vectors.
  auto rng = velt_test::MakeRng(32);
  // Lengths in bytes: 63, 64 and 65 surround four whole blocks, and 4,200 takes the counter past
  // 255, into its second byte.
  for (const std::uint32_t n : {1u, 16u, 17u, 63u, 64u, 65u, 512u, 4200u}) {
    // `out` has 8 guard bytes after the n requested, while `expected` has none, so the reference
    // must write exactly n as well.
    std::vector<std::uint8_t> key(32), out(n + 8, 0xA5), expected(n);
    Fill(key, rng);
    AESArmv8Counter256(key.data(), n, out.data());
    AESBitslicedCounter256(key.data(), n, expected.data());
    EXPECT_EQ(ToHex(out.data(), n), ToHex(expected.data(), n)) << n;
    for (std::size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
  }
}

// The padded one-block message "abc" (FIPS 180-2, Appendix B.1 and C.1).
std::vector<std::uint8_t> PaddedAbc(std::size_t block) {
  // `block` is 64 for SHA-256 and 128 for SHA-512. The zero fill supplies both the padding and the
  // upper bytes of the length field.
  std::vector<std::uint8_t> m(block, 0);
  m[0] = 'a';
  m[1] = 'b';
  m[2] = 'c';
  // The single 1 bit that must follow the message.
  m[3] = 0x80;
  // The length is in bits and big-endian, so 3 * 8 = 24 goes in the very last byte.
  m[block - 1] = 24;
  return m;
}

TEST(SHA256Armv8, Fips180AndThePortableCode) {
  if (!ReadArmCryptoFeatures().sha256) GTEST_SKIP() << "no SHA-256 instructions";
  SHA256State state;
  SHA256Init(state);
  const auto abc = PaddedAbc(64);
  // Updates the chaining words in place from the initial value. The message is already padded to
  // one block, so the words afterwards are the digest.
  SHA256Armv8Compress(state.chaining, abc.data(), 1);
  std::uint8_t digest[32];
  // The digest is defined as big-endian words, so the host's byte order must not leak into it.
  for (int i = 0; i < 8; ++i) StoreBE32(digest + 4 * i, state.chaining[i]);
  EXPECT_EQ(ToHex(digest, 32), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

  auto rng = velt_test::MakeRng(33);
  for (const std::size_t blocks : {1u, 2u, 7u}) {
    std::vector<std::uint8_t> data(64 * blocks);
    Fill(data, rng);
    SHA256State ours, portable;
    SHA256Init(ours);
    SHA256Init(portable);
    SHA256Armv8Compress(ours.chaining, data.data(), blocks);
    // The portable function takes one block per call and carries the state on, while the other
    // takes the whole run. Agreement at 2 and 7 blocks shows that chaining within a run works.
    for (std::size_t b = 0; b < blocks; ++b) SHA256CompressPortable(portable, data.data() + 64 * b);
    // Both states are words in the same host order, so their raw bytes can be compared without
    // conversion.
    EXPECT_EQ(ToHex(ours.chaining, 32), ToHex(portable.chaining, 32)) << blocks;
  }
}

TEST(SHA512Armv8, Fips180AndThePortableCode) {
  if (!ReadArmCryptoFeatures().sha512) GTEST_SKIP() << "no SHA-512 instructions";
  SHA512State state;
  SHA512Start(state);
  const auto abc = PaddedAbc(128);
  SHA512Armv8Compress(state.words, abc.data(), 1);
  std::uint8_t digest[64];
  // Eight words of 8 bytes make the 64-byte digest.
  for (int i = 0; i < 8; ++i) StoreBE64(digest + 8 * i, state.words[i]);
  EXPECT_EQ(ToHex(digest, 64),
            "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
            "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");

  auto rng = velt_test::MakeRng(34);
  for (const std::size_t blocks : {1u, 2u, 7u}) {
    std::vector<std::uint8_t> data(128 * blocks);
    Fill(data, rng);
    SHA512State ours, portable;
    SHA512Start(ours);
    SHA512Start(portable);
    SHA512Armv8Compress(ours.words, data.data(), blocks);
    // Unlike its SHA-256 counterpart, this portable function takes the block count, so one call
    // covers the run.
    SHA512CompressPortable(portable.words, data.data(), blocks);
    EXPECT_EQ(ToHex(ours.words, 64), ToHex(portable.words, 64)) << blocks;
  }
}

#endif

}  // namespace
}  // namespace velt
