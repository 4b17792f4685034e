// BlowFishEncrypt and BlowFishDecrypt through the shared library.
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::BytesOf;
using velt_test::CallWithCanary;
using velt_test::ToHex;

// Checks the exported Blowfish text calls from the outside, by status, by exact output and by the
// number of bytes written. Encrypt and Decrypt wrap the library and expect success, while
// ReferenceEncrypt rebuilds the same ciphertext from OpenSSL's block cipher and locally coded
// padding and key stretching. Known answers and hand-written block keys pin the scheme down
// independently of that reference. The remaining tests cover rejected lengths, unusual hex digits
// and output that overlaps an input.
std::size_t Rounded(std::size_t x) {
  // Rounds up to whole blocks of 8, with at least one block: 0 gives 8, 8 stays 8, and 9 gives 9 -
  // 1 + 8 = 16.
  return x < 8 ? 8 : (x % 8 == 0 ? x : x - x % 8 + 8);
}

std::string Encrypt(const std::string& text, const std::string& key) {
  // Two digits for each padded byte plus the NUL, so 10 characters need 2 * 16 + 1 = 33 bytes. The
  // non-zero fill means the terminator has to come from the call.
  std::vector<char> out(2 * Rounded(text.size()) + 1, '\x5A');
  EXPECT_EQ(BlowFishEncrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return std::string(out.data());
}

// All N decrypted bytes (the NUL after them is checked, not returned).
std::string Decrypt(const std::string& hex, const std::string& key) {
  // The length is taken from the digits, not from a NUL search, because padding starts with a zero
  // byte: "abc" comes back as 61 62 63 00 01 02 03 04, and a C string would stop after the third
  // byte.
  const std::size_t n = hex.size() / 2;
  std::vector<char> out(n + 1, '\x5A');
  EXPECT_EQ(BlowFishDecrypt(hex.c_str(), key.c_str(), out.data()), STATUS_OK);
  EXPECT_EQ(out[n], '\0');
  return std::string(out.data(), n);
}

// One block under an explicit Blowfish key, by OpenSSL.
std::string OpenSSLBlock(const std::uint8_t* block, const std::uint8_t* key, std::size_t length) {
  BF_KEY ks;
  // Blowfish has 18 subkeys of 4 bytes, so at most 72 key bytes can enter the schedule; longer
  // keys are cut to that here.
  BF_set_key(&ks, static_cast<int>(std::min<std::size_t>(length, 72)), key);
  std::uint8_t out[8];
  BF_ecb_encrypt(block, out, &ks, BF_ENCRYPT);
  return ToHex(out, 8);
}

// The per-block scheme with OpenSSL's Blowfish and the test's own reading of
// the padding and stretching rules: block i keyed by stretched bytes 8i to W.
std::string ReferenceEncrypt(const std::string& text, const std::string& key) {
  const std::size_t padded = Rounded(text.size());
  // The stretched key covers the longer of the rounded text and the rounded key. With "short" and
  // a 20-byte key, padded is 8 and working is 24, so the single block is keyed by all 24 bytes.
  const std::size_t working = std::max(padded, Rounded(key.size()));
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // Padding bytes count up from zero, so "abc" is followed by 00 01 02 03 04. A non-empty text
  // that already fills its blocks gets none.
  for (std::size_t p = text.size(); p < padded; ++p) data.push_back(std::uint8_t(p - text.size()));
  std::vector<std::uint8_t> k(key.begin(), key.end());
  for (std::size_t p = key.size(); p < working; ++p) {
    // Stretch bytes run down from FF to 80 and then start again at FF, because the offset past the
    // key is taken modulo 128.
    k.push_back(std::uint8_t(0xFF - (p - key.size()) % 128));
  }
  std::string hex;
  for (std::size_t i = 0; i < padded; i += 8) {
    // The start of the key moves on 8 bytes with each block while its end stays fixed. With
    // "abcdefghij" and an empty key, block 0 uses FF to F0 and block 1 uses F7 to F0.
    hex += OpenSSLBlock(data.data() + i, k.data() + i, working - i);
  }
  return hex;
}

// Gives the bytes that decryption should return, since the Blowfish calls leave the padding in
// place. An empty text becomes 00 to 07.
std::string PaddedText(const std::string& text) {
  std::string out = text;
  for (std::size_t p = text.size(); p < Rounded(text.size()); ++p) {
    out.push_back(static_cast<char>(p - text.size()));
  }
  return out;
}

TEST(BlowFishText, KnownAnswersUnderEmptyKey) {
  struct Case {
    const char* text;
    const char* cipher;
    const char* decrypted;  // every byte written before the NUL, as hex
  };
  const Case cases[] = {
      {"", "525060EB96525EE7", "0001020304050607"},
      {"abc", "E4CA05778B36FA5A", "6162630001020304"},
      // One block keyed by FF ... F8, against two blocks whose first is keyed
      // by FF ... F0.
      {"abcdefgh", "2079FB1D03F38C1D", "6162636465666768"},
      {"abcdefghij", "D0ABC8FE4269586E5FC4F6BC10EF80DD", "6162636465666768696A000102030405"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encrypt(c.text, ""), c.cipher) << c.text;
    const std::string hex = c.cipher;
    // The buffer has room for the decrypted blocks and the NUL only, and the comparison below
    // takes in the padding as well as the text.
    auto r = CallWithCanary([&](char* out) { return BlowFishDecrypt(hex.c_str(), "", out); },
                            hex.size() / 2 + 1);
    EXPECT_EQ(r.status, STATUS_OK) << c.text;
    EXPECT_EQ(r.bytes, BytesOf(c.decrypted) + std::string(1, '\0')) << c.text;
  }
}

TEST(BlowFishText, BlockKeysRunToTheEndOfTheStretchedKey) {
  // Each case: a text, a key text, one block, and that block's Blowfish key
  // written out by hand.
  std::vector<std::uint8_t> run;  // FF FE ... 80
  for (int b = 0xFF; b >= 0x80; --b) run.push_back(static_cast<std::uint8_t>(b));
  const std::string key20 = "twenty characters!!!";
  std::vector<std::uint8_t> key20_string(key20.begin(), key20.end());
  // Twenty key characters round up to 24, which leaves four stretch bytes to add.
  for (int b = 0xFF; b >= 0xFC; --b) key20_string.push_back(static_cast<std::uint8_t>(b));
  struct Case {
    const char* what;
    std::string text;
    std::string key;
    std::size_t block;
    std::vector<std::uint8_t> block_key;
  };
  // The 125-character text pads to 128 bytes, so block 15 starts at key byte 120 and has only the
  // last eight left. The 100-character text gives block 0 a key of 104 bytes, of which Blowfish
  // reads 72, ending at FF - 71 = B8.
  const Case cases[] = {
      {"every character of a 20-byte key, then FF FE FD FC", "short", key20, 0, key20_string},
      {"block 15 of 128 bytes: 87 ... 80", std::string(125, 'm'), "", 15,
       std::vector<std::uint8_t>(run.end() - 8, run.end())},
      {"block 0 of 104 bytes: only FF ... B8 count", std::string(100, 'h'), "", 0,
       std::vector<std::uint8_t>(run.begin(), run.begin() + 72)},
  };
  for (const auto& c : cases) {
    const std::string padded = PaddedText(c.text);
    const auto* block = reinterpret_cast<const std::uint8_t*>(padded.data()) + 8 * c.block;
    // Each block is 16 digits, so block 15 is found at digit 240.
    EXPECT_EQ(Encrypt(c.text, c.key).substr(16 * c.block, 16),
              OpenSSLBlock(block, c.block_key.data(), c.block_key.size()))
        << c.what;
  }
  // Changing the 20th key character changes the one block.
  EXPECT_NE(Encrypt("short", key20), Encrypt("short", key20.substr(0, 19) + "?"));
}

TEST(BlowFishText, MatchesOpenSSLPerBlockSchemeAndRoundTrips) {
  auto rng = velt_test::MakeRng(44);
  for (int i = 0; i < 1000; ++i) {
    const std::string text = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 300));
    const std::string key = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 200));
    const std::string cipher = Encrypt(text, key);
    // Comparing with the reference before decrypting matters: a mistake made alike in both
    // directions would still pass the round trip.
    ASSERT_EQ(cipher, ReferenceEncrypt(text, key)) << "case " << i;
    ASSERT_EQ(Decrypt(cipher, key), PaddedText(text)) << "case " << i;
  }
}

TEST(BlowFishText, WritesExactlyTheStatedBytes) {
  struct Case {
    std::size_t length;
    std::size_t digits;
  };
  // The steps between 8 and 9 and between 16 and 17 are where one more block, and so 16 more
  // digits, is needed.
  const Case cases[] = {{0, 16}, {1, 16}, {7, 16}, {8, 16}, {9, 32}, {16, 32}, {17, 48}};
  auto rng = velt_test::MakeRng(45);
  for (const auto& c : cases) {
    const std::string text = velt_test::RandomText(rng, c.length);
    auto enc = CallWithCanary([&](char* out) { return BlowFishEncrypt(text.c_str(), "k", out); },
                              c.digits + 1);
    EXPECT_EQ(enc.status, STATUS_OK);
    EXPECT_EQ(enc.extent, c.digits + 1) << c.length;
    const std::string hex = enc.bytes.substr(0, c.digits);
    auto dec = CallWithCanary([&](char* out) { return BlowFishDecrypt(hex.c_str(), "k", out); },
                              c.digits / 2 + 1);
    EXPECT_EQ(dec.status, STATUS_OK);
    // Decryption writes the whole padded length plus the NUL, so even a one-character text gives 9
    // bytes.
    EXPECT_EQ(dec.extent, c.digits / 2 + 1) << c.length;
    EXPECT_EQ(dec.bytes, PaddedText(text) + std::string(1, '\0')) << c.length;
  }
}

TEST(BlowFishText, BadLengthsLeaveTheBufferUntouched) {
  // Lengths 8 and 24 are even but hold half a block too few or too many; 0 holds no block at all.
  // An extent of 0 means not even a terminator was written.
  for (std::size_t length : {0u, 8u, 15u, 17u, 24u, 31u}) {
    const std::string hex(length, 'A');
    auto r = CallWithCanary([&](char* out) { return BlowFishDecrypt(hex.c_str(), "", out); }, 32);
    EXPECT_EQ(r.status, STATUS_BAD_LENGTH) << length;
    EXPECT_EQ(r.extent, 0u) << length;
  }
  for (std::size_t length : {16u, 32u}) {
    const std::string hex(length, 'A');
    std::vector<char> out(length / 2 + 1);
    EXPECT_EQ(BlowFishDecrypt(hex.c_str(), "", out.data()), STATUS_OK) << length;
  }
}

TEST(BlowFishText, HexDigitsAreReadByTheCharacterArithmetic) {
  const std::string upper = Encrypt("lowercase digits", "k");
  std::string lower = upper;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // If the ciphertext held no letters, lowercasing would change nothing and the next check would
  // prove nothing.
  ASSERT_NE(lower, upper);
  EXPECT_EQ(Decrypt(lower, "k"), "lowercase digits");
  // 'G' and 'W' read as '0', 'Z' as '3'.
  std::string odd(16, '0'), ref(16, '0');
  // Counting on from 'A' as 10, 'G' is 16, 'W' is 32 and 'Z' is 35, which modulo 16 are 0, 0 and
  // 3. Lowercase 'a' is 42 on that scale and comes out as 10 again.
  odd[0] = 'G';
  odd[1] = 'W';
  odd[2] = 'Z';
  ref[2] = '3';
  EXPECT_EQ(Decrypt(odd, "k"), Decrypt(ref, "k"));
}

TEST(BlowFishText, OutputMayBeTheInputMemory) {
  const std::string text = "in place, please";
  const std::string expected = Encrypt(text, "key");
  std::vector<char> buf(expected.size() + 1);
  std::copy(text.begin(), text.end(), buf.begin());
  // The digits of the first block alone cover all 16 text characters, so the input has to be taken
  // in before any output lands on it. The text fills two blocks exactly, so no padding shows up
  // after decryption.
  EXPECT_EQ(BlowFishEncrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), expected);
  EXPECT_EQ(BlowFishDecrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), text);
  std::vector<char> key(100, 0);
  const std::string k = "a key";
  std::copy(k.begin(), k.end(), key.begin());
  // Here the output overwrites the key. The 33 bytes written run well past the 5 key characters,
  // so the key must have been used or copied before the first write.
  EXPECT_EQ(BlowFishEncrypt(text.c_str(), key.data(), key.data()), STATUS_OK);
  EXPECT_EQ(std::string(key.data()), Encrypt(text, k));
}

}  // namespace
