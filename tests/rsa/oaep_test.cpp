// The OAEP-style padding: MGF1 and the block layout against OpenSSL, the
// capacity of each modulus size, and every fault of a block refused.
#include "rsa/oaep.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using velt_test::MakeRng;
using velt_test::ToHex;

// The buffer gets one spare byte so that a length of 0 still hands PKCS1_MGF1 a real pointer; the
// resize then drops it.
Bytes OpenSSLMgf1(const Bytes& seed, std::size_t length) {
  Bytes out(length + 1);
  PKCS1_MGF1(out.data(), long(length), seed.data(), long(seed.size()), EVP_sha256());
  out.resize(length);
  return out;
}

Bytes RandomBytesOf(std::mt19937_64& rng, std::size_t n) {
  const std::string s = velt_test::RandomText(rng, n);
  return Bytes(s.begin(), s.end());
}

struct Shape {
  std::size_t k, h, data, capacity;
};
// For 1024 bits this gives k = 128, h = 32, a data block of 95 bytes and a capacity of 62. The
// subtractions are unsigned: below 9 bits the capacity wraps around to a huge number, so for the
// refused sizes the tests use k alone.
Shape ShapeOf(std::uint32_t bits) {
  const std::size_t k = (bits + 7) / 8, h = bits / 32;
  return {k, h, k - h - 1, k - 2 * h - 2};
}

Bytes LabelHash() {
  Bytes digest(32);
  SHA256(nullptr, 0, digest.data());
  return digest;
}

// A block with the given unmasked seed and data block, masked with OpenSSL's
// MGF1.
Bytes Mask(const Bytes& seed, Bytes data) {
  // The order is fixed: the data is masked from the plain seed first, and the seed is then masked
  // from the data already masked. Unmask can undo this because the masked data is all it needs to
  // recover the seed.
  const Bytes data_mask = OpenSSLMgf1(seed, data.size());
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= data_mask[i];
  Bytes masked_seed = seed;
  const Bytes seed_mask = OpenSSLMgf1(data, seed.size());
  for (std::size_t i = 0; i < seed.size(); ++i) masked_seed[i] ^= seed_mask[i];
  // The braces make a vector of one element with value 0, the leading zero byte, not an empty
  // vector.
  Bytes block{0};
  block.insert(block.end(), masked_seed.begin(), masked_seed.end());
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

// The unmasked data block of an encoded block.
Bytes Unmask(const Bytes& block, std::uint32_t bits) {
  const Shape s = ShapeOf(bits);
  // Byte 0 is skipped without a check. The block must be k bytes long for `bits`, or the loops
  // below would run on wrong lengths.
  Bytes seed(block.begin() + 1, block.begin() + 1 + long(s.h));
  const Bytes data(block.begin() + 1 + long(s.h), block.end());
  const Bytes seed_mask = OpenSSLMgf1(data, s.h);
  for (std::size_t i = 0; i < s.h; ++i) seed[i] ^= seed_mask[i];
  Bytes out = data;
  const Bytes data_mask = OpenSSLMgf1(seed, s.data);
  for (std::size_t i = 0; i < s.data; ++i) out[i] ^= data_mask[i];
  return out;
}

// A well-formed data block for `message`.
Bytes DataBlock(std::uint32_t bits, const Bytes& message) {
  // The message must fit the capacity, or the separator would land inside the label-hash area. At
  // 128 bits the data block has 11 bytes, so a six-byte message puts 0x01 at index 11 - 6 - 1 = 4,
  // right behind the four hash bytes.
  const Shape s = ShapeOf(bits);
  Bytes data(s.data, 0);
  const Bytes label = LabelHash();
  std::copy_n(label.begin(), std::min<std::size_t>(s.h, 32), data.begin());
  data[s.data - message.size() - 1] = 0x01;
  std::copy(message.begin(), message.end(), data.end() - long(message.size()));
  return data;
}

int Encode(const Bytes& message, std::uint32_t bits, Bytes& block) {
  // The fill value lets a caller see whether a refused call wrote into the block.
  block.assign(ShapeOf(bits).k, 0xEE);
  return velt::OaepEncode(message.data(), message.size(), "seed text", bits, block.data());
}

int Decode(const Bytes& block, std::uint32_t bits, Bytes& message) {
  // The buffer is longer than any message the block can hold and starts as 0xEE, and the length
  // starts at a marker value. Each refusal that goes through this helper is thereby also checked
  // to leave both outputs alone.
  message.assign(block.size() + 1, 0xEE);
  std::size_t length = 12345;
  const int status = velt::OaepDecode(block.data(), block.size(), bits, message.data(), length);
  if (status != STATUS_OK) {
    EXPECT_EQ(length, 12345u) << "length written on failure";
    EXPECT_EQ(message, Bytes(block.size() + 1, 0xEE)) << "message written on failure";
  } else {
    message.resize(length);
  }
  return status;
}

TEST(Mgf1Sha256, MatchesOpenSSL) {
  auto rng = MakeRng(621);
  // Seeds whose rest after whole 64-byte blocks leaves room for the counter
  // and the padding in one final block (up to 51 bytes) or needs two.
  for (std::size_t seed_length :
       {0u, 1u, 4u, 32u, 51u, 52u, 59u, 63u, 64u, 65u, 95u, 115u, 116u, 128u, 191u, 383u}) {
    // A remainder of 51 bytes plus the 4-byte counter, the 0x80 byte and the 8-byte bit length
    // makes exactly 64; 52 spills into a second block. Lengths 115 and 116 repeat that edge after
    // one whole block.
    const Bytes seed = RandomBytesOf(rng, seed_length);
    for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 95u, 383u}) {
      Bytes out(length + 1, 0xEE);
      ASSERT_EQ(velt::Mgf1Sha256(seed.data(), seed.size(), out.data(), length), STATUS_OK);
      EXPECT_EQ(out[length], 0xEE) << "wrote past the end";
      out.resize(length);
      EXPECT_EQ(out, OpenSSLMgf1(seed, length)) << seed_length << " " << length;
    }
  }
  // 33 bytes: the digest for counter 0, then the first byte for counter 1.
  const Bytes seed = {'a', 'b', 'c'};
  Bytes out(33);
  ASSERT_EQ(velt::Mgf1Sha256(seed.data(), 3, out.data(), 33), STATUS_OK);
  std::uint8_t first[32], second[32];
  // The counter follows the seed as four bytes, most significant first.
  const std::uint8_t in0[] = {'a', 'b', 'c', 0, 0, 0, 0}, in1[] = {'a', 'b', 'c', 0, 0, 0, 1};
  SHA256(in0, 7, first);
  SHA256(in1, 7, second);
  EXPECT_EQ(ToHex(out.data(), 33), ToHex(first, 32) + ToHex(second, 1));
}

// At 1024 bits (h = 32) the blocks are RFC 8017's, in both directions.
TEST(OaepPadding, IsRfc8017At1024Bits) {
  auto rng = MakeRng(622);
  for (std::size_t length : {0u, 1u, 30u, 62u}) {
    const Bytes message = RandomBytesOf(rng, length);
    Bytes block, decoded;
    ASSERT_EQ(Encode(message, 1024, block), STATUS_OK);
    Bytes to(128);
    const int got = RSA_padding_check_PKCS1_OAEP_mgf1(to.data(), 128, block.data(), 128, 128,
                                                      nullptr, 0, EVP_sha256(), EVP_sha256());
    // OpenSSL returns the message length, so 0 is a success for the empty message, while a refusal
    // returns -1 and fails here.
    ASSERT_EQ(got, int(length));
    to.resize(std::size_t(got));
    EXPECT_EQ(to, message);

    Bytes theirs(128);
    ASSERT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(theirs.data(), 128, message.data(), int(length),
                                              nullptr, 0, EVP_sha256(), EVP_sha256()),
              1);
    ASSERT_EQ(Decode(theirs, 1024, decoded), STATUS_OK);
    EXPECT_EQ(decoded, message);
  }
}

TEST(OaepPadding, CapacityOfEachModulusSize) {
  struct Case {
    std::uint32_t bits;
    std::size_t capacity;  // 0 with `usable` false: nothing fits
    bool usable;
  };
  // At 1055 bits h is 1055 / 32 = 32, so 132 - 64 - 2 = 66 bytes fit; one bit more leaves k at 132
  // but raises h to 33, and the capacity drops to 64. At 17 to 31 bits h is 0: there are no seed
  // or label-hash bytes, and 17 bits leave 3 - 0 - 2 = 1.
  const Case cases[] = {{128, 6, true},    {256, 14, true},   {512, 30, true},  {1024, 62, true},
                        {2048, 126, true}, {4096, 254, true}, {1055, 66, true}, {1056, 64, true},
                        {17, 1, true},     {24, 1, true},     {25, 2, true},    {32, 0, false},
                        {16, 0, false},    {1, 0, false},     {0, 0, false}};
  auto rng = MakeRng(623);
  for (const auto& c : cases) {
    Bytes block, decoded;
    if (!c.usable) {
      // A computed capacity of 0, as at 32 bits (4 - 2 - 2), means refusal even for the empty
      // message.
      EXPECT_EQ(Encode({}, c.bits, block), STATUS_INVALID_VALUE) << c.bits;
      EXPECT_EQ(Decode(Bytes(ShapeOf(c.bits).k, 0), c.bits, decoded), STATUS_INVALID_VALUE);
      continue;
    }
    EXPECT_EQ(ShapeOf(c.bits).capacity, c.capacity);
    const Bytes full = RandomBytesOf(rng, c.capacity);
    ASSERT_EQ(Encode(full, c.bits, block), STATUS_OK) << c.bits;
    EXPECT_EQ(block[0], 0);
    ASSERT_EQ(Decode(block, c.bits, decoded), STATUS_OK) << c.bits;
    EXPECT_EQ(decoded, full) << c.bits;
    // The encoded block leaves the caller's buffer untouched when refused.
    Bytes refused;
    EXPECT_EQ(Encode(RandomBytesOf(rng, c.capacity + 1), c.bits, refused), STATUS_INVALID_VALUE);
    EXPECT_EQ(refused, Bytes(ShapeOf(c.bits).k, 0xEE)) << c.bits;
  }
}

TEST(OaepPadding, DataBlockLayout) {
  // 128 bits: four label-hash bytes, 0x01, then the six message bytes.
  const Bytes six = {'s', 'i', 'x', ' ', 'b', 'y'};
  Bytes block;
  ASSERT_EQ(Encode(six, 128, block), STATUS_OK);
  const Bytes unmasked = Unmask(block, 128);
  EXPECT_EQ(ToHex(unmasked.data(), unmasked.size()),
            ToHex(LabelHash().data(), 4) + "01" + ToHex(six.data(), 6));
  // The empty message: zeros after the label hash, then a final 0x01.
  ASSERT_EQ(Encode({}, 1024, block), STATUS_OK);
  EXPECT_EQ(Unmask(block, 1024), DataBlock(1024, {}));
  // Beyond 32 bytes (h > 32) the label-hash area is zero-filled.
  ASSERT_EQ(Encode({'x'}, 2048, block), STATUS_OK);
  EXPECT_EQ(Unmask(block, 2048), DataBlock(2048, {'x'}));
}

TEST(OaepPadding, FaultyBlocksAreRefused) {
  auto rng = MakeRng(624);
  for (std::uint32_t bits : {128u, 1024u, 2048u}) {
    const Shape s = ShapeOf(bits);
    const Bytes seed = RandomBytesOf(rng, s.h);
    // Three bytes are fewer than the smallest capacity here, 6 at 128 bits, so zeros remain
    // between the label hash and the separator for the last fault to disturb.
    const Bytes message = RandomBytesOf(rng, 3);
    const Bytes good = DataBlock(bits, message);
    Bytes decoded;
    // The unaltered block has to decode first; otherwise the refusals below would prove nothing
    // about the single change made in each.
    ASSERT_EQ(Decode(Mask(seed, good), bits, decoded), STATUS_OK) << bits;
    ASSERT_EQ(decoded, message);

    std::vector<std::pair<std::string, Bytes>> faults;
    Bytes lead = Mask(seed, good);
    lead[0] = 0x01;
    faults.push_back({"non-zero first byte", lead});
    Bytes shorter = Mask(seed, good), longer = Mask(seed, good);
    shorter.pop_back();
    longer.push_back(0);
    faults.push_back({"block of k - 1 bytes", shorter});
    faults.push_back({"block of k + 1 bytes", longer});
    for (std::size_t i = 0; i < std::min<std::size_t>(s.h, 32); ++i) {
      // The change is made before masking, so that it reaches the decoder at exactly this byte.
      // Flipping a byte of the masked data would also alter the recovered seed and so scramble the
      // whole data block.
      Bytes data = good;
      data[i] ^= 0x40;
      faults.push_back({"label hash byte " + std::to_string(i), Mask(seed, data)});
    }
    Bytes zeros = good;
    // Everything behind the label hash is cleared, message included, so that no byte is left that
    // could pass for a separator.
    for (std::size_t i = s.h; i < zeros.size(); ++i) zeros[i] = 0;
    faults.push_back({"no separator", Mask(seed, zeros)});
    Bytes wrong = good;
    wrong[s.data - message.size() - 1] = 0x02;
    faults.push_back({"separator 0x02", Mask(seed, wrong)});
    Bytes early = good;
    early[s.h] = 0x80;  // a non-zero byte before the 0x01
    faults.push_back({"non-zero byte before the separator", Mask(seed, early)});
    for (const auto& [name, block] : faults) {
      EXPECT_EQ(Decode(block, bits, decoded), STATUS_INVALID_VALUE) << bits << ": " << name;
    }

    // Label-hash bytes after the 32nd are not examined.
    if (s.h > 32) {
      // This runs at 2048 bits, where h is 64: bytes 32 and 63 are the first and last of the
      // zero-filled part.
      Bytes data = good;
      data[32] ^= 0x40;
      data[s.h - 1] ^= 0x01;
      ASSERT_EQ(Decode(Mask(seed, data), bits, decoded), STATUS_OK);
      EXPECT_EQ(decoded, message);
    }
  }
}

}  // namespace
