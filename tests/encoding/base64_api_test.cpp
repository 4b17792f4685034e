// Base64Encode and Base64Decode through the shared library.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;
using velt_test::MakeRng;
using velt_test::RandomText;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const std::string& text) {
  std::vector<char> out(4 * (text.size() / 3 + 1) + 1);
  EXPECT_EQ(Base64Encode(text.c_str(), out.data()), STATUS_OK);
  return out.data();
}

// The decoded bytes: n of them, where n is computed from the input.
std::string Decode(const std::string& text) {
  std::size_t n = text.size() / 4 * 3;
  if (!text.empty() && text.back() == '=') --n;
  if (text.size() > 1 && text[text.size() - 2] == '=') --n;
  std::vector<char> out(n + 1);
  EXPECT_EQ(Base64Decode(text.c_str(), out.data()), STATUS_OK) << text;
  return std::string(out.data(), n);
}

// RFC 4648, section 10 (the empty text, which the encoder refuses, is left out).
TEST(Base64, RfcTestVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [text, base64] : vectors) {
    EXPECT_EQ(Encode(text), base64);
    EXPECT_EQ(Decode(base64), text);
  }
}

// Every row runs into a canary-filled buffer: on success exactly the output
// and its NUL are written, on failure nothing.
TEST(Base64, EdgeCases) {
  enum Op { kEncode, kDecode };
  struct Case {
    Op op;
    std::string input;
    int status;
    std::string written;  // the bytes written, NUL included; empty on failure
  };
  using namespace std::string_literals;
  const Case cases[] = {
      // Encoder: one '=' per missing byte; bytes 0x80 and above are unsigned.
      {kEncode, "A", STATUS_OK, "QQ==\0"s},
      {kEncode, "AB", STATUS_OK, "QUI=\0"s},
      {kEncode, "ABC", STATUS_OK, "QUJD\0"s},
      {kEncode, "\xC4\xE3", STATUS_OK, "xOM=\0"s},
      {kEncode, "\x80\x80\x80", STATUS_OK, "gICA\0"s},
      {kEncode, "\xFF\xFF\xFF\xFF", STATUS_OK, "/////w==\0"s},
      {kEncode, "", STATUS_BAD_LENGTH, ""},
      // Decoder: results, zero bytes included.
      {kDecode, "QQ==", STATUS_OK, "A\0"s},
      {kDecode, "QR==", STATUS_OK, "A\0"s},  // the spare low bits are dropped
      {kDecode, "QUI=", STATUS_OK, "AB\0"s},
      {kDecode, "QUJD", STATUS_OK, "ABC\0"s},
      {kDecode, "QUJDQQ==", STATUS_OK, "ABCA\0"s},
      {kDecode, "xOM=", STATUS_OK, "\xC4\xE3\0"s},
      {kDecode, "gICA", STATUS_OK, "\x80\x80\x80\0"s},
      {kDecode, "AAAA", STATUS_OK, "\0\0\0\0"s},
      {kDecode, "+/+/", STATUS_OK, "\xFB\xFF\xBF\0"s},
      // Decoder: the length is checked first.
      {kDecode, "", STATUS_BAD_LENGTH, ""},
      {kDecode, "QUJ", STATUS_BAD_LENGTH, ""},
      {kDecode, "QUJDR", STATUS_BAD_LENGTH, ""},
      {kDecode, "QQ=", STATUS_BAD_LENGTH, ""},
      {kDecode, "Q !=-", STATUS_BAD_LENGTH, ""},
      {kDecode, "QUJD\n", STATUS_BAD_LENGTH, ""},
      // Decoder: characters and '=' placement.
      {kDecode, "QQ=A", STATUS_BAD_CHARACTER, ""},
      {kDecode, "Q===", STATUS_BAD_CHARACTER, ""},
      {kDecode, "====", STATUS_BAD_CHARACTER, ""},
      {kDecode, "A=BC", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QQ==QUJD", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUI=QUI=", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QQ=\x80", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QU J", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUJD\nQUJ", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUJ-", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUJ_", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUJ\xC4", STATUS_BAD_CHARACTER, ""},
      {kDecode, "QUJDQUJ\x01", STATUS_BAD_CHARACTER, ""},
  };
  for (const auto& c : cases) {
    const auto w = CallWithCanary(
        [&](char* out) {
          return c.op == kEncode ? Base64Encode(c.input.c_str(), out)
                                 : Base64Decode(c.input.c_str(), out);
        },
        64);
    const char* what = c.op == kEncode ? "encode " : "decode ";
    EXPECT_EQ(w.status, c.status) << what << c.input;
    EXPECT_EQ(w.bytes, c.written) << what << c.input;
  }
}

// Every byte value in the first and in the last position of a 4-character
// text: accepted exactly when it is in the alphabet (or '=', last only), and
// then decoded to its value.
TEST(Base64, DecoderAlphabetIsExact) {
  for (int c = 1; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const char* at = std::strchr(kAlphabet, c);
    const int value = at != nullptr ? static_cast<int>(at - kAlphabet) : -1;

    std::string first = std::string(1, ch) + "AAA";
    std::vector<char> out(8, '\x5A');
    const int s1 = Base64Decode(first.c_str(), out.data());
    if (value >= 0) {
      ASSERT_EQ(s1, STATUS_OK) << c;
      EXPECT_EQ(static_cast<std::uint8_t>(out[0]), value << 2) << c;
    } else {
      EXPECT_EQ(s1, STATUS_BAD_CHARACTER) << c;
    }

    std::string last = "AAA" + std::string(1, ch);
    const int s2 = Base64Decode(last.c_str(), out.data());
    if (value >= 0) {
      ASSERT_EQ(s2, STATUS_OK) << c;
      EXPECT_EQ(static_cast<std::uint8_t>(out[2]), value) << c;
    } else {
      EXPECT_EQ(s2, c == '=' ? STATUS_OK : STATUS_BAD_CHARACTER) << c;
    }
  }
}

// Every length 0-1000 of random bytes 0x01-0xFF against OpenSSL's
// EVP_EncodeBlock, and the decoder on texts of random alphabet characters
// (their spare bits before '=' random too) against EVP_DecodeBlock.
TEST(Base64, MatchesOpenSsl) {
  auto rng = MakeRng(64);
  std::uniform_int_distribution<int> pick(0, 63);
  for (std::size_t length = 0; length <= 1000; ++length) {
    const std::string text = RandomText(rng, length);
    std::vector<unsigned char> expected(4 * (length / 3 + 1) + 1);
    const int chars =
        EVP_EncodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(length));
    if (length == 0) {
      std::vector<char> out(8, '\x5A');
      EXPECT_EQ(Base64Encode("", out.data()), STATUS_BAD_LENGTH);
    } else {
      const auto w =
          CallWithCanary([&](char* out) { return Base64Encode(text.c_str(), out); }, 1400);
      ASSERT_EQ(w.status, STATUS_OK);
      ASSERT_EQ(w.bytes, std::string(reinterpret_cast<char*>(expected.data()), chars + 1))
          << "length " << length;
      ASSERT_EQ(Decode(w.bytes.c_str()), text) << "length " << length;
    }

    // A random text that decodes to `length` bytes.
    if (length == 0) continue;
    std::string base64(4 * ((length + 2) / 3), 'A');
    for (auto& ch : base64) ch = kAlphabet[pick(rng)];
    if (length % 3 != 0) base64.back() = '=';
    if (length % 3 == 1) base64[base64.size() - 2] = '=';
    std::vector<unsigned char> bytes(base64.size());
    ASSERT_GE(EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                              static_cast<int>(base64.size())),
              0);
    const auto w =
        CallWithCanary([&](char* out) { return Base64Decode(base64.c_str(), out); }, 1400);
    ASSERT_EQ(w.status, STATUS_OK) << base64;
    ASSERT_EQ(w.bytes, std::string(reinterpret_cast<char*>(bytes.data()), length) + '\0') << base64;
  }
}

TEST(Base64, OutputMayBeTheInput) {
  char buffer[32] = "any carnal pleas";
  ASSERT_EQ(Base64Encode(buffer, buffer), STATUS_OK);
  EXPECT_STREQ(buffer, "YW55IGNhcm5hbCBwbGVhcw==");
  ASSERT_EQ(Base64Decode(buffer, buffer), STATUS_OK);
  EXPECT_STREQ(buffer, "any carnal pleas");
}

}  // namespace
