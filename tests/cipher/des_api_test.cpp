// DESEncrypt and DESDecrypt through the shared library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;

// Exercises the exported DES text calls, with Encrypt and Decrypt as wrappers that expect success
// and return the output as a string. Known answers anchor the results, and further tests show how
// each block depends on the key bytes at its own position. Others measure the exact number of
// bytes written, try lengths that must be refused, and let the output share memory with the text
// or the key.
std::string Encrypt(const std::string& text, const std::string& key) {
  // Padding adds at most 8 bytes, which happens for the empty text: 2 * (0 + 8) + 1 = 17.
  std::vector<char> out(2 * (text.size() + 8) + 1);
  EXPECT_EQ(DESEncrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

std::string Decrypt(const std::string& hex, const std::string& key) {
  std::vector<char> out(hex.size() / 2 + 1);
  EXPECT_EQ(DESDecrypt(hex.c_str(), key.c_str(), out.data()), STATUS_OK);
  // Reading up to the NUL is enough because DESDecrypt removes the padding and ends the text
  // itself.
  return out.data();
}

TEST(DESText, KnownAnswersUnderEmptyKey) {
  // The library's own reference answers for its cipher.
  struct Case {
    const char* text;
    const char* cipher;
  };
  // The digits for "abcdefgh" also open those for "abcdefghij", because the first block has the
  // same text and the same key bytes in both.
  const Case cases[] = {
      {"", "E9A0F160C5865C69"},
      {"abc", "679FBFE539097212"},
      {"abcdefgh", "1B1DD768996FE269"},
      {"abcdefghij", "1B1DD768996FE269C01EC460B175341C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encrypt(c.text, ""), c.cipher) << c.text;
    EXPECT_EQ(Decrypt(c.cipher, ""), c.text) << c.text;
  }
  // The empty text comes back as a lone NUL.
  auto r = CallWithCanary([](char* out) { return DESDecrypt("E9A0F160C5865C69", "", out); }, 9);
  EXPECT_EQ(r.status, STATUS_OK);
  // The block decrypts to 8 bytes, yet only the terminator may reach the buffer.
  EXPECT_EQ(r.extent, 1u);
  EXPECT_EQ(r.bytes[0], '\0');
}

TEST(DESText, EachBlockIsKeyedByItsPosition) {
  // Block i of a text equals the one-block ciphertext of its 8 bytes under
  // the 8 key bytes at the same position (a whole block gets no padding).
  auto rng = velt_test::MakeRng(40);
  for (int i = 0; i < 100; ++i) {
    const std::size_t blocks = velt_test::RandomLength(rng, 1, 6);
    const std::string text = velt_test::RandomText(rng, 8 * blocks);
    const std::string key = velt_test::RandomText(rng, 8 * blocks);
    const std::string cipher = Encrypt(text, key);
    ASSERT_EQ(cipher.size(), 16 * blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      // Equality at every position shows that no block depends on its neighbours, neither through
      // chaining nor through the key.
      ASSERT_EQ(cipher.substr(16 * b, 16), Encrypt(text.substr(8 * b, 8), key.substr(8 * b, 8)))
          << "case " << i << " block " << b;
    }
  }
}

TEST(DESText, OnlyTheKeyBytesOfTheBlocksCount) {
  // Keys that agree in their first P bytes give the same ciphertext.
  EXPECT_EQ(Encrypt("short", "12345678"), Encrypt("short", "12345678 and then some"));
  EXPECT_EQ(Encrypt(std::string(16, 't'), "0123456789abcdefXY"),
            Encrypt(std::string(16, 't'), "0123456789abcdefZZZZZZZZZ"));
  // The last characters, 0x38 and 0x39, differ only in their lowest bit, so that bit must take
  // part in the key.
  EXPECT_NE(Encrypt("short", "12345678"), Encrypt("short", "12345679"));

  // Past the end of the key text a block is keyed by stretch bytes alone.
  const std::string text = "sixteen bytes!!!";
  const std::string a = Encrypt(text, "key one.");
  const std::string b = Encrypt(text, "KEY-TWO?");
  // Both keys are 8 characters long. They key the first block only, and the second gets the same
  // stretch bytes in both cases.
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
  EXPECT_EQ(a.substr(16), b.substr(16));

  // The most significant bit of every key character takes no part.
  std::string flipped = "key one.";
  // Flips the top bit of characters 0, 3 and 6. As they are ASCII, none turns into a NUL that
  // would shorten the key.
  for (std::size_t i = 0; i < flipped.size(); i += 3)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x80);
  EXPECT_EQ(Encrypt(text, flipped), a);
}

TEST(DESText, RoundTripsRandomTexts) {
  auto rng = velt_test::MakeRng(41);
  for (int i = 0; i < 1000; ++i) {
    const std::string text = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 300));
    const std::string key = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 200));
    const std::string cipher = Encrypt(text, key);
    // Digits must be uppercase, with nothing else in the output.
    ASSERT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "case " << i;
    ASSERT_EQ(Decrypt(cipher, key), text) << "case " << i;
  }
}

TEST(DESText, WritesExactlyTheStatedBytes) {
  struct Case {
    std::size_t length;
    std::size_t digits;
  };
  const Case cases[] = {{0, 16}, {1, 16}, {7, 16}, {8, 16}, {9, 32}, {16, 32}, {17, 48}};
  auto rng = velt_test::MakeRng(42);
  for (const auto& c : cases) {
    const std::string text = velt_test::RandomText(rng, c.length);
    auto enc = CallWithCanary([&](char* out) { return DESEncrypt(text.c_str(), "key", out); },
                              c.digits + 1);
    EXPECT_EQ(enc.status, STATUS_OK);
    EXPECT_EQ(enc.extent, c.digits + 1) << c.length;
    const std::string hex = enc.bytes.substr(0, c.digits);
    auto dec = CallWithCanary([&](char* out) { return DESDecrypt(hex.c_str(), "key", out); },
                              c.digits / 2 + 1);
    EXPECT_EQ(dec.status, STATUS_OK);
    // Only the text and its NUL are written, not the padding: 9 characters make 32 digits, which
    // decrypt to 16 bytes, but the extent is 10.
    EXPECT_EQ(dec.extent, c.length + 1) << c.length;
    EXPECT_EQ(dec.bytes.substr(0, c.length), text);
  }
}

TEST(DESText, BadLengthsLeaveTheBufferUntouched) {
  // A block takes 16 digits, so 8 and 24 are refused although they are even. The empty string is
  // refused too, as even an empty text encrypts to one block.
  for (std::size_t length : {0u, 8u, 15u, 17u, 24u, 31u}) {
    const std::string hex(length, 'A');
    auto r = CallWithCanary([&](char* out) { return DESDecrypt(hex.c_str(), "", out); }, 32);
    EXPECT_EQ(r.status, STATUS_BAD_LENGTH) << length;
    EXPECT_EQ(r.extent, 0u) << length;
  }
  for (std::size_t length : {16u, 32u}) {
    const std::string hex(length, 'A');
    std::vector<char> out(length);
    EXPECT_EQ(DESDecrypt(hex.c_str(), "", out.data()), STATUS_OK) << length;
  }
}

TEST(DESText, DigitsInEitherCase) {
  const std::string upper = Encrypt("lowercase digits, too", "k");
  std::string lower = upper;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Makes sure the ciphertext contains letters; otherwise both strings would be equal and the case
  // of the digits would go untested.
  ASSERT_NE(lower, upper);
  EXPECT_EQ(Decrypt(lower, "k"), "lowercase digits, too");
}

TEST(DESText, OutputMayBeTheInputMemory) {
  const std::string text = "in place, please";
  const std::string expected = Encrypt(text, "key");
  std::vector<char> buf(expected.size() + 1);
  std::copy(text.begin(), text.end(), buf.begin());
  // The output is twice as long as the 16-character text and starts at the same address, so
  // writing the first block's digits would destroy text not yet read.
  EXPECT_EQ(DESEncrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), expected);
  EXPECT_EQ(DESDecrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), text);
  // The key's memory as the output.
  std::vector<char> key(100, 0);
  const std::string k = "a key";
  std::copy(k.begin(), k.end(), key.begin());
  // The 5-character key is overwritten by the decrypted bytes, so it must be read before that. It
  // is not the key that made these digits, so the result is compared with a call using separate
  // memory, not with the text.
  EXPECT_EQ(DESDecrypt(expected.c_str(), key.data(), key.data()), STATUS_OK);
  EXPECT_EQ(std::string(key.data()), Decrypt(expected, "a key"));
}

}  // namespace
