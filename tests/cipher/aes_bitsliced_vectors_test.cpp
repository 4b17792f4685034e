// The bitsliced AES against the published vectors of FIPS 197, in every
// lane of a batch and in both directions. No OpenSSL here, so that the
// cross-built suites (Windows, other CPUs) run it too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/aes_bitsliced.h"
#include "helpers/test_util.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

struct Vector {
  const char* source;
  const char* key;
  const char* plain;
  const char* cipher;
};

// Enough copies of a block to fill two batches and start a third.
std::size_t Copies() {
  return 2 * AESBitslicedLanes() + 1;
}

std::vector<std::uint8_t> Repeated(const std::vector<std::uint8_t>& block, std::size_t copies) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < copies; ++k) out.insert(out.end(), block.begin(), block.end());
  return out;
}

void ExpectEveryBlock(const std::vector<std::uint8_t>& data, const char* hex, const char* what) {
  for (std::size_t k = 0; k < data.size() / 16; ++k) {
    EXPECT_EQ(ToHex(data.data() + 16 * k, 16), hex) << what << ", block " << k;
  }
}

TEST(AESBitsliced, Fips197Aes128EveryLane) {
  const Vector vectors[] = {
      {"FIPS 197, Appendix B", "2B7E151628AED2A6ABF7158809CF4F3C",
       "3243F6A8885A308D313198A2E0370734", "3925841D02DC09FBDC118597196A0B32"},
      {"FIPS 197, Appendix C.1", "000102030405060708090A0B0C0D0E0F",
       "00112233445566778899AABBCCDDEEFF", "69C4E0D86A7B0430D8CDB78070B4C55A"},
  };
  const std::size_t copies = Copies();
  for (const auto& v : vectors) {
    const auto key = FromHex(v.key);
    const auto plain = Repeated(FromHex(v.plain), copies);
    const auto cipher = Repeated(FromHex(v.cipher), copies);
    // One key for all blocks, the same key given once per block (a schedule
    // per batch), and the strided form, each in place and out of place.
    const auto keys = Repeated(key, copies);
    std::vector<std::uint8_t> out(plain.size());
    AESBitslicedEncrypt128(key.data(), 0, 1, plain.data(), out.data(), copies);
    ExpectEveryBlock(out, v.cipher, v.source);
    AESBitslicedEncrypt128(keys.data(), 0, copies, plain.data(), out.data(), copies);
    ExpectEveryBlock(out, v.cipher, v.source);
    AESBitslicedDecrypt128(key.data(), 0, 1, cipher.data(), out.data(), copies);
    ExpectEveryBlock(out, v.plain, v.source);
    AESBitslicedDecrypt128(keys.data(), 0, copies, cipher.data(), out.data(), copies);
    ExpectEveryBlock(out, v.plain, v.source);
    out = plain;
    AESBitslicedEncryptBlocks(key.data(), out.data(), 16, out.data(), 16, copies);
    ExpectEveryBlock(out, v.cipher, v.source);
    AESBitslicedDecryptBlocks(key.data(), out.data(), 16, out.data(), 16, copies);
    ExpectEveryBlock(out, v.plain, v.source);
  }
}

TEST(AESBitsliced, Fips197Aes256EveryLane) {
  // FIPS 197, Appendix C.3.
  const auto key = FromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
  const char* plain_hex = "00112233445566778899AABBCCDDEEFF";
  const char* cipher_hex = "8EA2B7CA516745BFEAFC49904B496089";
  const std::size_t copies = Copies();
  const auto plain = Repeated(FromHex(plain_hex), copies);
  std::vector<std::uint8_t> out(plain.size()), back(plain.size());
  AESBitslicedEncrypt256(key.data(), plain.data(), out.data(), copies);
  ExpectEveryBlock(out, cipher_hex, "FIPS 197, Appendix C.3");
  AESBitslicedDecrypt256(key.data(), out.data(), back.data(), copies);
  ExpectEveryBlock(back, plain_hex, "FIPS 197, Appendix C.3");
}

TEST(AESBitsliced, KeysOfATextsBlocks) {
  // Blocks below `own` under keys of their own, the later ones under keys
  // repeating with `period`: periods that divide the batch (one schedule for
  // the run), that divide two batches, and that do not (a schedule per
  // batch); a boundary inside a batch, at a batch, and past the end. Each
  // block must match the same block enciphered alone under its key.
  auto rng = velt_test::MakeRng(21);
  const std::size_t lanes = AESBitslicedLanes();
  // Twelve batches: schedules of their own come four at a time, the first
  // four together with the kept ones.
  const std::size_t count = 11 * lanes + 3;
  struct Case {
    std::size_t own, period;
  };
  const Case cases[] = {{0, 1},         {0, 2},         {0, 3},         {0, lanes},
                        {0, lanes + 1}, {0, 2 * lanes}, {0, count},     {1, 8},
                        {3, 8},         {lanes, 8},     {lanes + 1, 8}, {5 * lanes + 3, 8},
                        {5, 3},         {count, 1},     {count - 1, 1}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> keys(16 * (c.own + c.period)), in(16 * count), out(16 * count);
    for (auto& b : keys) b = static_cast<std::uint8_t>(rng());
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    AESBitslicedEncrypt128(keys.data(), c.own, c.period, in.data(), out.data(), count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t index = k < c.own ? k : c.own + (k - c.own) % c.period;
      std::uint8_t alone[16];
      AESBitslicedEncrypt128(keys.data() + 16 * index, 0, 1, in.data() + 16 * k, alone, 1);
      ASSERT_EQ(ToHex(out.data() + 16 * k, 16), ToHex(alone, 16))
          << c.own << " " << c.period << " " << k;
    }
    AESBitslicedDecrypt128(keys.data(), c.own, c.period, out.data(), out.data(), count);
    EXPECT_EQ(ToHex(out.data(), out.size()), ToHex(in.data(), in.size()))
        << c.own << " " << c.period;
  }
}

}  // namespace
}  // namespace velt
