// The DES-variant block transform: its own known answers; the fast transform
// against the bit-per-byte reference over random keys and blocks; and the
// reference with its three changes switched off against OpenSSL's DES.
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/des.h"
#include "helpers/test_util.h"
#include "reference/des_reference.h"
#include "reference/primitives.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

// The key block that an empty key text stretches to.
constexpr std::uint8_t kStretchedKey[8] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};

std::string EncryptBlock(const std::uint8_t key[8], const std::uint8_t block[8]) {
  DESKeySchedule schedule;
  DESExpandKey(key, schedule);
  char out[16];
  DESEncryptBlock(block, schedule, out);
  return std::string(out, 16);
}

std::string DecryptBlock(const std::uint8_t key[8], const std::string& text) {
  DESKeySchedule schedule;
  DESExpandKey(key, schedule);
  std::uint8_t out[8];
  DESDecryptBlock(text.data(), schedule, out);
  return ToHex(out, 8);
}

namespace ref = des_reference;

template <ref::DESForm Form = ref::DESForm::kVariant>
std::string ReferenceEncrypt(const std::uint8_t key[8], const std::uint8_t block[8]) {
  ref::DESBitSchedule schedule;
  ref::DESExpandKey<Form>(key, schedule);
  char out[16];
  ref::DESEncryptBlock<Form>(block, schedule, out);
  return std::string(out, 16);
}

template <ref::DESForm Form = ref::DESForm::kVariant>
std::string ReferenceDecrypt(const std::uint8_t key[8], const std::string& text) {
  ref::DESBitSchedule schedule;
  ref::DESExpandKey<Form>(key, schedule);
  std::uint8_t out[8];
  ref::DESDecryptBlock<Form>(text.data(), schedule, out);
  return ToHex(out, 8);
}

TEST(DESVariant, KnownAnswersUnderTheStretchedEmptyKey) {
  // The library's own reference answers for its cipher.
  struct Case {
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0001020304050607", "E9A0F160C5865C69"},
      {"6162630001020304", "679FBFE539097212"},
      {"6162636465666768", "1B1DD768996FE269"},
  };
  for (const auto& c : cases) {
    const auto plain = FromHex(c.plain);
    EXPECT_EQ(EncryptBlock(kStretchedKey, plain.data()), c.cipher) << c.plain;
    EXPECT_EQ(ReferenceEncrypt(kStretchedKey, plain.data()), c.cipher) << c.plain;
    EXPECT_EQ(DecryptBlock(kStretchedKey, c.cipher), c.plain) << c.cipher;
    EXPECT_EQ(ReferenceDecrypt(kStretchedKey, c.cipher), c.plain) << c.cipher;
    std::string lower = c.cipher;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DecryptBlock(kStretchedKey, lower), c.plain) << lower;
  }
}

// Subkey position i (S-box group g = i / 6, bit t = i % 6) in the packed
// schedule: group 2h at bits 8h.. of `even`, group 2h + 1 at bits 8h.. of `odd`.
int SubkeyBit(const DESKeySchedule& schedule, int round, int i) {
  const int g = i / 6, t = i % 6;
  const std::uint32_t word = g % 2 == 0 ? schedule.even[round] : schedule.odd[round];
  return static_cast<int>((word >> (8 * (g / 2) + t)) & 1u);
}

TEST(DESVariant, SubkeysOfTheStretchedEmptyKey) {
  DESKeySchedule schedule;
  DESExpandKey(kStretchedKey, schedule);
  ref::DESBitSchedule reference;
  ref::DESExpandKey(kStretchedKey, reference);
  std::string k1, k1_reference;
  for (int i = 0; i < 48; ++i) {
    k1.push_back(static_cast<char>('0' + SubkeyBit(schedule, 0, i)));
    k1_reference.push_back(static_cast<char>('0' + reference.subkeys[0][i]));
  }
  EXPECT_EQ(k1, "101111101011100010011100111111111111111111111111");
  EXPECT_EQ(k1_reference, k1);

  // CD position 46 feeds both subkey positions 28 and 35, in every subkey;
  // every bit of every subkey is where the reference puts it.
  auto rng = velt_test::MakeRng(30);
  for (int n = 0; n < 500; ++n) {
    std::uint8_t key[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    DESExpandKey(key, schedule);
    ref::DESExpandKey(key, reference);
    for (int r = 0; r < 16; ++r) {
      ASSERT_EQ(SubkeyBit(schedule, r, 28), SubkeyBit(schedule, r, 35)) << r;
      for (int i = 0; i < 48; ++i) {
        ASSERT_EQ(SubkeyBit(schedule, r, i), reference.subkeys[r][i]) << n << " K" << r + 1;
      }
      // Bits 6 and 7 of every byte are unused and must stay clear.
      ASSERT_EQ(schedule.even[r] & 0xC0C0C0C0u, 0u);
      ASSERT_EQ(schedule.odd[r] & 0xC0C0C0C0u, 0u);
    }
  }
}

TEST(DESVariant, FastTransformMatchesTheBitPerByteReference) {
  auto rng = velt_test::MakeRng(35);
  for (int i = 0; i < 5000; ++i) {
    std::uint8_t key[8], block[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    const std::string cipher = EncryptBlock(key, block);
    ASSERT_EQ(cipher, ReferenceEncrypt(key, block)) << i;
    // Any 16 characters decrypt the same way in both, digits or not.
    std::string text(16, '\0');
    for (auto& c : text) c = static_cast<char>(1 + rng() % 255);
    ASSERT_EQ(DecryptBlock(key, text), ReferenceDecrypt(key, text)) << i;
    ASSERT_EQ(DecryptBlock(key, cipher), ToHex(block, 8)) << i;
  }

  // Runs of blocks under one schedule, two in flight at a time, in place with
  // a stride, give what the one-block calls give.
  DESKeySchedule schedule;
  std::uint8_t key[8];
  for (auto& b : key) b = static_cast<std::uint8_t>(rng());
  DESExpandKey(key, schedule);
  for (std::size_t count : {1u, 2u, 3u, 7u}) {
    std::vector<std::uint8_t> data(count * 24);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const auto original = data;
    DESEncryptBlocks(schedule, data.data(), 24, count);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t expected[8];
      DESEncryptBits(original.data() + 24 * k, schedule, expected);
      ASSERT_EQ(ToHex(data.data() + 24 * k, 8), ToHex(expected, 8)) << count << " " << k;
      ASSERT_EQ(ToHex(data.data() + 24 * k + 8, 16), ToHex(original.data() + 24 * k + 8, 16));
    }
    DESDecryptBlocks(schedule, data.data(), 24, count);
    ASSERT_EQ(data, original) << count;
  }
}

TEST(DESVariant, TheTopBitOfEveryKeyByteIsIgnored) {
  auto rng = velt_test::MakeRng(31);
  for (int i = 0; i < 200; ++i) {
    std::uint8_t key[8], flipped[8];
    const auto mask = static_cast<std::uint8_t>(rng() | 1);  // at least one byte flipped
    for (int j = 0; j < 8; ++j) {
      key[j] = static_cast<std::uint8_t>(rng());
      flipped[j] = static_cast<std::uint8_t>(key[j] ^ (((mask >> j) & 1) << 7));
    }
    DESKeySchedule a, b;
    DESExpandKey(key, a);
    DESExpandKey(flipped, b);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    ref::DESBitSchedule c, d;
    ref::DESExpandKey(key, c);
    ref::DESExpandKey(flipped, d);
    ASSERT_EQ(std::memcmp(&c, &d, sizeof c), 0) << i;
  }
}

TEST(DESVariant, RoundTripsRandomBlocks) {
  auto rng = velt_test::MakeRng(32);
  for (int i = 0; i < 2000; ++i) {
    std::uint8_t key[8], block[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    const std::string cipher = EncryptBlock(key, block);
    ASSERT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cipher;
    ASSERT_EQ(DecryptBlock(key, cipher), ToHex(block, 8)) << i;
  }
}

TEST(DESVariant, OtherCharactersReadByTheNibbleArithmetic) {
  // Each odd character decrypts exactly as the digit it stands for; bytes
  // from 0x80 up count as signed, so they take the digit arithmetic.
  struct Case {
    char odd;
    char digit;
  };
  const Case cases[] = {{'G', '0'}, {'g', '0'},    {'W', '0'},    {' ', '0'},   {':', '3'},
                        {'Z', '3'}, {'\x80', '0'}, {'\xFF', 'F'}, {'\xC5', '5'}};
  auto rng = velt_test::MakeRng(33);
  for (const auto& c : cases) {
    std::uint8_t block[8];
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    std::string text = EncryptBlock(kStretchedKey, block);
    const auto m = static_cast<std::size_t>(rng() % 16);
    text[m] = c.digit;
    const std::string expected = DecryptBlock(kStretchedKey, text);
    text[m] = c.odd;
    EXPECT_EQ(DecryptBlock(kStretchedKey, text), expected) << "character " << int(c.odd & 0xFF);
  }
}

// ---- the reference's tables, checked through its standard form -------------

std::string OpenSSLEncrypt(const std::uint8_t key[8], const std::uint8_t block[8]) {
  DES_cblock k, in, out;
  std::memcpy(k, key, 8);
  std::memcpy(in, block, 8);
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  DES_ecb_encrypt(&in, &out, &ks, DES_ENCRYPT);
  return ToHex(out, 8);
}

TEST(DESStandardForm, PublishedVectors) {
  struct Vector {
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      // NIST SP 800-17, Table A.1 (variable plaintext), first and last rows.
      {"SP 800-17 A.1", "0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"SP 800-17 A.1", "0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
      // NIST SP 800-17, Table A.2 (inverse permutation), first row.
      {"SP 800-17 A.2", "0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
      // NIST SP 800-17, Table A.3 (variable key), first row.
      {"SP 800-17 A.3", "8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
      // The classic worked example of the key schedule and rounds.
      {"worked example", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
  };
  for (const auto& v : vectors) {
    const auto key = FromHex(v.key), plain = FromHex(v.plain);
    EXPECT_EQ(ReferenceEncrypt<ref::DESForm::kStandard>(key.data(), plain.data()), v.cipher)
        << v.source;
    EXPECT_EQ(ReferenceDecrypt<ref::DESForm::kStandard>(key.data(), v.cipher), v.plain) << v.source;
  }
}

TEST(DESStandardForm, MatchesOpenSSLOnRandomKeysAndBlocks) {
  auto rng = velt_test::MakeRng(34);
  for (int i = 0; i < 3000; ++i) {
    std::uint8_t key[8], block[8];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    const std::string expected = OpenSSLEncrypt(key, block);
    ASSERT_EQ(ReferenceEncrypt<ref::DESForm::kStandard>(key, block), expected) << i;
    ASSERT_EQ(ReferenceDecrypt<ref::DESForm::kStandard>(key, expected), ToHex(block, 8)) << i;
  }
}

}  // namespace
}  // namespace velt
