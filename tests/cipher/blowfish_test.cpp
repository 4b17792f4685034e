// The Blowfish block transform and key schedule against the published test
// vectors and OpenSSL's Blowfish.
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "helpers/test_util.h"
#include "reference/primitives.h"

namespace velt {
namespace {

using velt_test::FromHex;
using velt_test::ToHex;

// Tests the Blowfish primitives directly, below the text calls: key expansion, single blocks, and
// runs of blocks under one schedule. Expand turns a key into a schedule that the block functions
// only read, and SameSchedule and CheckBlock carry the repeated comparisons. Published vectors fix
// the absolute answers, and OpenSSL confirms them for random keys, down to the single schedule
// words. The paired expansion and the multi-block functions are then held to the results of their
// single counterparts.
BlowFishKeySchedule Expand(const std::vector<std::uint8_t>& key) {
  BlowFishKeySchedule ks{};
  BlowFishExpandKey(key.data(), key.size(), ks);
  return ks;
}

bool SameSchedule(const BlowFishKeySchedule& a, const BlowFishKeySchedule& b) {
  // Compares the whole object bytewise, so one differing word anywhere in the subkeys or S-boxes
  // makes the schedules unequal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Encrypts and decrypts one block (decryption in place) and checks both ways.
void CheckBlock(const char* what, const std::vector<std::uint8_t>& key, const char* plain,
                const char* cipher) {
  const auto ks = Expand(key);
  auto block = FromHex(plain);
  std::uint8_t out[8];
  BlowFishEncryptBlock(block.data(), ks, out);
  EXPECT_EQ(ToHex(out, 8), cipher) << what;
  // Source and destination are the same buffer, so the function has to load the block before it
  // stores any of the result.
  BlowFishDecryptBlock(out, ks, out);
  EXPECT_EQ(ToHex(out, 8), plain) << what;
}

TEST(BlowFishBlock, EricYoungEcbVectors) {
  // Eric Young's Blowfish ECB test vectors (8-byte keys), published with the
  // algorithm's description. Keys holding zero bytes are included: the
  // schedule takes a length, so they are ordinary keys here.
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
      {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
      {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
  };
  int index = 0;
  for (const auto& v : vectors) {
    // The number tells rows with the same key apart; rows 0 and 6 are even identical. The
    // temporary string lives until the end of this statement, so the pointer stays valid
    // throughout the call.
    CheckBlock(("vector " + std::to_string(index++) + " key " + v.key).c_str(), FromHex(v.key),
               v.plain, v.cipher);
  }
}

TEST(BlowFishBlock, EricYoungVariableKeyLengthVectors) {
  // Eric Young's set_key vectors: the plaintext FEDCBA9876543210 under the
  // first 1, 2, ..., 24 bytes of one key; lengths that do not divide 72 show
  // the cyclic reading of the key bytes.
  const auto full = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  // Starts at 1 because there is no vector for an empty key, and the ciphertext for length n sits
  // at index n - 1. At length 5 the key is read 14 times in full and then for two bytes more to
  // reach 72.
  for (std::size_t n = 1; n <= full.size(); ++n) {
    const std::vector<std::uint8_t> key(full.begin(), full.begin() + static_cast<long>(n));
    CheckBlock(("key length " + std::to_string(n)).c_str(), key, "FEDCBA9876543210",
               ciphers[n - 1]);
  }
}

// The key FF to F8 and the plaintext 00 to 07 are also what the text call uses for an empty text
// under an empty key, so the same ciphertext appears among the known answers there.
TEST(BlowFishBlock, KeyBytesAreUnsigned) {
  // Bytes from 0x80 up: a schedule that sign-extended them would differ.
  CheckBlock("descending high bytes", FromHex("FFFEFDFCFBFAF9F8"), "0001020304050607",
             "525060EB96525EE7");
}

TEST(BlowFishExpandKey, OnlyTheFirst72BytesCount) {
  auto rng = velt_test::MakeRng(41);
  std::vector<std::uint8_t> a(100);
  for (auto& b : a) b = static_cast<std::uint8_t>(rng());
  auto b = a;
  // Index 72 is the first byte past the part that is read, so changing it must have no effect. The
  // shorter length of b must not matter either, as 90 is still above 72.
  b[72] ^= 0x55;
  b[99] ^= 0x01;
  b.resize(90);
  EXPECT_TRUE(SameSchedule(Expand(a), Expand(b)));
  // Exactly 72 bytes is the longest key that is used whole, and it must give what the 100-byte key
  // gives.
  std::vector<std::uint8_t> first72(a.begin(), a.begin() + 72);
  EXPECT_TRUE(SameSchedule(Expand(a), Expand(first72)));
  b = a;
  // The counterpart to the equal cases: without it, an expansion that ignored its key would pass
  // them all.
  b[71] ^= 0x01;  // the last byte that is read
  EXPECT_FALSE(SameSchedule(Expand(a), Expand(b)));
}

TEST(BlowFishExpandKey, KeyRepeatedToSeventyTwoBytesIsTheSameKey) {
  auto rng = velt_test::MakeRng(42);
  // These are all the divisors of 72, the lengths at which the cyclic reading ends on a key
  // boundary.
  for (std::size_t n : {1u, 2u, 3u, 4u, 6u, 8u, 9u, 12u, 18u, 24u, 36u, 72u}) {
    std::vector<std::uint8_t> key(n);
    // Setting the top bit keeps every byte at 0x80 or above, so sign extension would show at each
    // length.
    for (auto& b : key) b = static_cast<std::uint8_t>(rng() | 0x80);
    std::vector<std::uint8_t> repeated;
    // Builds exactly 72 bytes, for example nine copies of an 8-byte key.
    for (std::size_t r = 0; r < 72 / n; ++r)
      repeated.insert(repeated.end(), key.begin(), key.end());
    EXPECT_TRUE(SameSchedule(Expand(key), Expand(repeated))) << n;
  }
  // A length that does not divide 72 wraps mid-key, so repeating it is not
  // the same key.
  const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
  std::vector<std::uint8_t> five_repeated;
  for (int r = 0; r < 14; ++r) five_repeated.insert(five_repeated.end(), five.begin(), five.end());
  // Fourteen copies make 70 bytes and two zeros fill the rest. Cyclic reading of the 5-byte key
  // has 1 and 2 in those places, so the schedules must differ.
  five_repeated.resize(72, 0);
  EXPECT_FALSE(SameSchedule(Expand(five), Expand(five_repeated)));
}

TEST(BlowFishExpandKey, MatchesOpenSSLScheduleAndBlocks) {
  // The whole schedule word by word against OpenSSL's, for keys of 1 to 100
  // bytes with every byte value, then blocks both ways.
  auto rng = velt_test::MakeRng(43);
  for (int i = 0; i < 600; ++i) {
    std::vector<std::uint8_t> key(velt_test::RandomLength(rng, 1, 100));
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    const auto ks = Expand(key);
    BF_KEY ref;
    // Both sides get the same key, with the length capped for OpenSSL at the 72 bytes that count.
    BF_set_key(&ref, static_cast<int>(std::min<std::size_t>(key.size(), 72)), key.data());
    // The schedule is compared before any block is encrypted, so a failure names the wrong word
    // and not just a wrong ciphertext.
    for (int j = 0; j < 18; ++j) ASSERT_EQ(ks.p[j], ref.P[j]) << "case " << i << " P" << j + 1;
    for (int j = 0; j < 1024; ++j) {
      // OpenSSL keeps the four S-boxes in one array of 1024 words, while this schedule has four
      // rows of 256: word 300 there is s[1][44] here.
      ASSERT_EQ(ks.s[j / 256][j % 256], ref.S[j]) << "case " << i << " S word " << j;
    }
    std::uint8_t block[8], out[8], expected[8], back[8];
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    BlowFishEncryptBlock(block, ks, out);
    BF_ecb_encrypt(block, expected, &ref, BF_ENCRYPT);
    ASSERT_EQ(ToHex(out, 8), ToHex(expected, 8)) << "case " << i;
    // Decryption goes into a separate buffer here, whereas CheckBlock covers the in-place form.
    BlowFishDecryptBlock(out, ks, back);
    ASSERT_EQ(ToHex(back, 8), ToHex(block, 8)) << "case " << i;
  }
}

TEST(BlowFishExpandKey, PairGivesTwoSchedulesAsSingleCallsDo) {
  auto rng = velt_test::MakeRng(46);
  for (int i = 0; i < 100; ++i) {
    // The two lengths are drawn independently, so the pair call has to wrap each key at its own
    // length.
    std::vector<std::uint8_t> a(velt_test::RandomLength(rng, 1, 100));
    std::vector<std::uint8_t> b(velt_test::RandomLength(rng, 1, 100));
    for (auto& x : a) x = static_cast<std::uint8_t>(rng());
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // Equal keys must still fill both schedules.
    if (i == 0) b = a;  // the same key twice
    // No values are set here, so what is compared below has to come from the pair call.
    BlowFishKeySchedule pa, pb;
    BlowFishExpandKeyPair(a.data(), a.size(), pa, b.data(), b.size(), pb);
    ASSERT_TRUE(SameSchedule(pa, Expand(a))) << i;
    ASSERT_TRUE(SameSchedule(pb, Expand(b))) << i;
  }
}

TEST(BlowFishBlocks, RunsUnderOneScheduleMatchSingleBlocks) {
  // Four blocks are in flight at a time; counts around that, with a stride.
  auto rng = velt_test::MakeRng(47);
  std::vector<std::uint8_t> key(16);
  for (auto& x : key) x = static_cast<std::uint8_t>(rng());
  const auto ks = Expand(key);
  // One and three stay below a group of four, four fills it, and five and nine leave one block
  // over after one and two groups.
  for (std::size_t count : {1u, 3u, 4u, 5u, 9u}) {
    // Each 24-byte step holds one 8-byte block followed by 16 bytes that do not belong to it.
    std::vector<std::uint8_t> data(count * 24);
    for (auto& x : data) x = static_cast<std::uint8_t>(rng());
    // The run is encrypted in place, so the plaintext is kept for the single-block results and for
    // the final comparison.
    const auto original = data;
    BlowFishEncryptBlocks(ks, data.data(), 24, count);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t expected[8];
      BlowFishEncryptBlock(original.data() + 24 * k, ks, expected);
      ASSERT_EQ(ToHex(data.data() + 24 * k, 8), ToHex(expected, 8)) << count << " " << k;
      // The 16 bytes between blocks must stay as they were; a function that treated the data as
      // contiguous would change them.
      ASSERT_EQ(ToHex(data.data() + 24 * k + 8, 16), ToHex(original.data() + 24 * k + 8, 16));
    }
    BlowFishDecryptBlocks(ks, data.data(), 24, count);
    // Compares the whole buffer, so this covers the gaps after decryption as well as the restored
    // blocks.
    ASSERT_EQ(data, original) << count;
  }
}

}  // namespace
}  // namespace velt
