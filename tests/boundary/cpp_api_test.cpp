// The header-only C++ interface, through the shared library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.hpp"

namespace {

using velt_test::MakeRng;
using velt_test::RandomText;

// The C call with a generously sized buffer, for comparison.
std::string CEncrypt(CryptStatus (*f)(const char*, const char*, char*), const std::string& text,
                     const std::string& key) {
  // Hex doubles the text, and the 64 spare characters cover a padding block and the terminator: 16
  // bytes that grow to two 16-byte blocks need 64 digits and a zero, within 2 * 16 + 64 = 96.
  std::vector<char> out(2 * text.size() + 64);
  EXPECT_EQ(f(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  // The string is built up to the first zero byte, so the unused rest of the buffer never enters
  // the comparison.
  return out.data();
}

// One row per cipher, with the C call beside its C++ counterparts, so that a single loop puts
// every family through the same checks.
struct BlockFamily {
  const char* name;
  CryptStatus (*c_encrypt)(const char*, const char*, char*);
  velt_crypt::Result<std::string> (*encrypt)(std::string_view, std::string_view);
  velt_crypt::Result<std::string> (*decrypt)(std::string_view, std::string_view);
};
// The leading :: picks the C functions, which share their names with the wrappers in velt_crypt.
const BlockFamily kFamilies[] = {
    {"AES", ::AESEncrypt, velt_crypt::AESEncrypt, velt_crypt::AESDecrypt},
    {"DES", ::DESEncrypt, velt_crypt::DESEncrypt, velt_crypt::DESDecrypt},
    {"Blowfish", ::BlowFishEncrypt, velt_crypt::BlowFishEncrypt, velt_crypt::BlowFishDecrypt},
};

TEST(CppInterface, BlockCiphersMatchTheCCallsAndRoundTrip) {
  auto rng = MakeRng(8);
  for (const auto& f : kFamilies) {
    // The lengths sit on and around the 8-byte and 16-byte block boundaries, where the padding
    // changes the number of blocks.
    for (const std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 100}) {
      // The key length is (n % 7) * 5, so it varies apart from the text's: 0 and 7 give an empty
      // key, 8 gives 5 characters, 17 gives 15.
      const std::string text = RandomText(rng, n), key = RandomText(rng, n % 7 * 5);
      const auto cipher = f.encrypt(text, key);
      // This has to stop the test on a failure, because value() below would throw.
      ASSERT_TRUE(cipher.ok()) << f.name << n;
      EXPECT_EQ(cipher.value(), CEncrypt(f.c_encrypt, text, key)) << f.name << n;
      // The text comes back alone: for Blowfish, without the padding bytes
      // that the C function writes after it.
      const auto plain = f.decrypt(cipher.value(), key);
      ASSERT_TRUE(plain) << f.name << n;
      EXPECT_EQ(plain.value(), text) << f.name << n;
    }
  }
}

TEST(CppInterface, Base64AndDigestsMatchTheCCalls) {
  auto rng = MakeRng(9);
  // 55 and 56 straddle MD5's padding limit: 55 bytes, the marker byte and the 8-byte length fill
  // one 64-byte block exactly, and one byte more needs a second block.
  for (const std::size_t n : {0, 1, 2, 3, 4, 55, 56, 64, 200}) {
    const std::string text = RandomText(rng, n);
    // Two hex digits per digest byte and a terminator: 16 bytes take 33 characters, 64 bytes take
    // 129.
    char md5[33], sha[129];
    ASSERT_EQ(::MD5Encrypt(text.c_str(), md5), STATUS_OK);
    ASSERT_EQ(::SHAEncrypt(text.c_str(), sha), STATUS_OK);
    EXPECT_EQ(velt_crypt::MD5Encrypt(text).value(), md5) << n;
    EXPECT_EQ(velt_crypt::SHAEncrypt(text).value(), sha) << n;
    // Base64 of an empty text is refused with STATUS_BAD_LENGTH, so there is no value to compare
    // at 0.
    if (n == 0) continue;
    const auto b64 = velt_crypt::Base64Encode(text);
    ASSERT_TRUE(b64) << n;
    std::vector<char> c_b64(Base64EncodeSize(n));
    ASSERT_EQ(::Base64Encode(text.c_str(), c_b64.data()), STATUS_OK);
    EXPECT_EQ(b64.value(), c_b64.data()) << n;
    EXPECT_EQ(velt_crypt::Base64Decode(b64.value()).value(), text) << n;
  }
  // Decoded bytes are kept whole, zero bytes included.
  EXPECT_EQ(velt_crypt::Base64Decode("AAAA").value(), std::string(3, '\0'));
  // The values 0, 4, 4, 0 give the bits 000000 000100 000100 000000, which are the bytes 00 41 00.
  // The explicit length of 3 keeps the zero bytes in the expected string.
  EXPECT_EQ(velt_crypt::Base64Decode("AEEA").value(), std::string("\0A\0", 3));
  EXPECT_EQ(velt_crypt::Base64Decode("QQ==").value(), "A");
  EXPECT_EQ(velt_crypt::Base64Decode("QUI=").value(), "AB");
}

TEST(CppInterface, RSARoundTripsAndRefusals) {
  const auto key = velt_crypt::RSAMakeKey(0);
  ASSERT_TRUE(key) << key.status();
  const auto& [modulus, exponent] = key.value();
  EXPECT_EQ(modulus.size(), 32u);
  EXPECT_LE(exponent.size(), 32u);
  auto rng = MakeRng(10);
  for (const std::size_t n : {0, 1, 6, 7, 13, 100}) {
    const std::string text = RandomText(rng, n);
    const auto cipher = velt_crypt::RSAEncrypt(text, modulus);
    ASSERT_TRUE(cipher) << n;
    // RSAEncryptSize counts the terminator, which the string's size leaves out.
    EXPECT_EQ(cipher.value().size(), RSAEncryptSize(n, 32) - 1) << n;
    const auto plain = velt_crypt::RSADecrypt(cipher.value(), modulus, exponent);
    ASSERT_TRUE(plain) << n << " " << plain.status();
    EXPECT_EQ(plain.value(), text) << n;
  }
  EXPECT_EQ(velt_crypt::RSAMakeKey(-1).status(), STATUS_BAD_SIZE);
  EXPECT_EQ(velt_crypt::RSAMakeKey(6).status(), STATUS_BAD_SIZE);
  EXPECT_EQ(velt_crypt::RSAEncrypt("x", std::string(48, '9')).status(), STATUS_BAD_LENGTH);
  // 48 digits are one and a half blocks for a modulus of 32 digits.
  EXPECT_EQ(velt_crypt::RSADecrypt(std::string(48, 'A'), modulus, exponent).status(),
            STATUS_BAD_LENGTH);
  // The length is right here, but 32 F digits are the largest 16-byte value, so no modulus of this
  // size lies above it, whichever key was drawn.
  EXPECT_EQ(velt_crypt::RSADecrypt(std::string(32, 'F'), modulus, exponent).status(),
            STATUS_OUT_OF_RANGE);
  // 32 A digits may lie above or below a random modulus, so this status also requires the
  // exponent's length to be judged before the ciphertext's range.
  EXPECT_EQ(velt_crypt::RSADecrypt(std::string(32, 'A'), modulus, "0").status(), STATUS_BAD_LENGTH);
}

TEST(CppInterface, FailuresCarryTheirStatus) {
  // Without the explicit length the string would stop at "ab" and hold no zero byte.
  const std::string with_nul("ab\0cd", 5);
  struct Case {
    const char* what;
    velt_crypt::Result<std::string> result;
    CryptStatus want;
  };
  // Each input is meant to break one rule: the ciphertext with a zero byte has 31 digits and the
  // zero, 32 characters in all, so its length cannot be the reason for the refusal.
  const Case cases[] = {
      // A zero byte would end the text early, so it is refused, not cut.
      {"zero byte in text", velt_crypt::AESEncrypt(with_nul, "key"), STATUS_BAD_CHARACTER},
      {"zero byte in key", velt_crypt::AESEncrypt("text", with_nul), STATUS_BAD_CHARACTER},
      {"zero byte in ciphertext", velt_crypt::AESDecrypt(std::string(31, 'A') + '\0', "k"),
       STATUS_BAD_CHARACTER},
      {"empty ciphertext", velt_crypt::AESDecrypt("", "k"), STATUS_BAD_LENGTH},
      {"31 digits", velt_crypt::AESDecrypt(std::string(31, 'A'), "k"), STATUS_BAD_LENGTH},
      {"48 digits", velt_crypt::AESDecrypt(std::string(48, 'A'), "k"), STATUS_BAD_LENGTH},
      {"DES 15 digits", velt_crypt::DESDecrypt(std::string(15, 'A'), "k"), STATUS_BAD_LENGTH},
      {"Blowfish 17 digits", velt_crypt::BlowFishDecrypt(std::string(17, 'A'), "k"),
       STATUS_BAD_LENGTH},
      {"Base64 of nothing", velt_crypt::Base64Encode(""), STATUS_BAD_LENGTH},
      {"Base64 of 5 characters", velt_crypt::Base64Decode("QUJDR"), STATUS_BAD_LENGTH},
      {"Base64 with a space", velt_crypt::Base64Decode("QU D"), STATUS_BAD_CHARACTER},
      {"Base64 with '=' inside", velt_crypt::Base64Decode("QQ=A"), STATUS_BAD_CHARACTER},
      {"zero byte in a digest text", velt_crypt::SHAEncrypt(with_nul), STATUS_BAD_CHARACTER},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.ok()) << c.what;
    EXPECT_EQ(c.result.status(), c.want) << c.what;
    // A zero byte has a message of its own; the library's statuses keep theirs.
    const bool zero_byte = std::string_view(c.what).find("zero byte") != std::string_view::npos;
    // The status alone cannot tell these apart: "QU D" also gives STATUS_BAD_CHARACTER, but must
    // leave zero_byte() false. The row's description decides which is expected, so a new zero-byte
    // row needs those words in it.
    EXPECT_EQ(c.result.zero_byte(), zero_byte) << c.what;
    EXPECT_STREQ(c.result.message(),
                 zero_byte ? "the text holds a zero byte" : velt_crypt::StatusMessage(c.want))
        << c.what;
    EXPECT_EQ(c.result.value_or("fallback"), "fallback") << c.what;
    // value() of a failure is no value: it throws the status, as std::expected does.
    try {
      (void)c.result.value();
      ADD_FAILURE() << c.what << ": value() of a failure returned";
    } catch (const velt_crypt::BadResultAccess& e) {
      EXPECT_EQ(e.status(), c.want) << c.what;
      EXPECT_STREQ(e.what(), c.result.message()) << c.what;
    }
  }
}

TEST(CppInterface, AZeroByteNamesItsArgument) {
  const std::string nul("a\0", 2);
  const std::string n(32, '9');
  // The zero byte has to be found before lengths are judged: "00" is no whole AES block, yet the
  // row expects the key to be named.
  const struct {
    velt_crypt::Result<std::string> result;
    const char* argument;
  } cases[] = {
      {velt_crypt::AESEncrypt(nul, "k"), "text"},
      {velt_crypt::DESEncrypt("t", nul), "key"},
      {velt_crypt::BlowFishDecrypt(nul, "k"), "hex"},
      {velt_crypt::AESDecrypt("00", nul), "key"},
      {velt_crypt::Base64Decode(nul), "b64"},
      {velt_crypt::MD5Encrypt(nul), "text"},
      {velt_crypt::RSAEncrypt("t", nul), "modulus"},
      {velt_crypt::RSADecrypt("", n, nul), "exponent"},
      {velt_crypt::RSADecrypt(nul, n, "01"), "hex"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.status(), STATUS_BAD_CHARACTER) << c.argument;
    ASSERT_NE(c.result.argument(), nullptr) << c.argument;
    EXPECT_STREQ(c.result.argument(), c.argument);
  }
  // A status of the library names no argument.
  EXPECT_EQ(velt_crypt::Base64Decode("QU D").argument(), nullptr);
}

TEST(CppInterface, ValueOfAFailureThrowsInEveryForm) {
  // Turns a throw into a comparable status. A call that returns normally yields STATUS_OK, which
  // then fails the comparison.
  auto status_of = [](auto&& call) {
    try {
      call();
    } catch (const velt_crypt::BadResultAccess& e) {
      return e.status();
    }
    return CryptStatus{STATUS_OK};
  };
  // Temporaries (the rvalue form), named results, and the key pair's result.
  EXPECT_EQ(status_of([] { (void)velt_crypt::AESDecrypt("ABC", "k").value(); }), STATUS_BAD_LENGTH);
  EXPECT_EQ(status_of([] { (void)velt_crypt::RSAMakeKey(6).value(); }), STATUS_BAD_SIZE);
  EXPECT_EQ(status_of([] {
              auto r = velt_crypt::Base64Decode("QU D");
              // The named, non-const result selects the modifiable form of value(), which must
              // throw before anything is appended.
              r.value() += "x";
            }),
            STATUS_BAD_CHARACTER);
  // A success's value() is its output, in every form.
  auto ok = velt_crypt::MD5Encrypt("abc");
  EXPECT_EQ(ok.value(), "900150983CD24FB0D6963F7D28E17F72");
  // The move comes last because it may leave the result without its text.
  EXPECT_EQ(std::move(ok).value(), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(CppInterface, EveryStatusHasItsOwnNameAndMessage) {
  // Sets of strings compare contents and drop duplicates, so seven entries from seven statuses
  // prove that no two share a text.
  std::set<std::string> names, messages;
  for (const CryptStatus s : {STATUS_OK, STATUS_BAD_LENGTH, STATUS_BAD_CHARACTER, STATUS_BAD_SIZE,
                              STATUS_NO_MEMORY, STATUS_INVALID_VALUE, STATUS_OUT_OF_RANGE}) {
    names.insert(velt_crypt::StatusName(s));
    messages.insert(velt_crypt::StatusMessage(s));
  }
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(messages.size(), 7u);
  // A status lacking a name of its own could still add the fallback as a seventh distinct entry,
  // which the size check would miss.
  EXPECT_EQ(names.count("STATUS_UNKNOWN"), 0u);
  EXPECT_STREQ(velt_crypt::StatusName(-1), "STATUS_UNKNOWN");
}

}  // namespace
