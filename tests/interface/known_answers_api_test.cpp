// Known answers for the exported functions: fixed inputs and every byte that
// each call writes. The Linux and the Windows builds run this same table, so
// the texts that hosts store and exchange are the same on both systems.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;

struct KnownAnswer {
  const char* what;
  std::function<int(char*)> call;
  int status;
  std::string written;  // every byte written, the closing NUL included
};

// A text as written by the library: its bytes, then the NUL.
std::string Text(const std::string& s) {
  return s + '\0';
}

std::vector<KnownAnswer> Table() {
  // AES: each 16-byte block enciphered with OpenSSL's AES-128 under the
  // stretched key bytes at its own position (Python's cryptography package,
  // block by block).
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  const std::string fox_cipher =
      "07593FBD87237602B9BCE7F09032528533A6B3EAA72D683F3260DE283E2F43CA"
      "958D500D198037B040F9C4FA00DD08BE";
  std::string fox_lower = fox_cipher;
  for (auto& c : fox_lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  return {
      {"AESEncrypt, one block",
       [](char* out) { return AESEncrypt("Attack at dawn", "correct horse battery staple", out); },
       STATUS_OK, Text("EC25CB6DBBD6D79A761E0D6061779A94")},
      {"AESEncrypt, empty text and key", [](char* out) { return AESEncrypt("", "", out); },
       STATUS_OK, Text("696E6C7543F8075322FBAC6E793FEE1C")},
      {"AESEncrypt, three blocks, short key",
       [fox](char* out) { return AESEncrypt(fox.c_str(), "k!", out); }, STATUS_OK,
       Text(fox_cipher)},
      {"AESEncrypt, whole block, no padding block",
       [](char* out) { return AESEncrypt("0123456789abcdef", "0123456789abcdef", out); }, STATUS_OK,
       Text("72727E881EDCFD0100A718687909B565")},
      {"AESEncrypt, bytes above 0x7F",
       [](char* out) { return AESEncrypt("\xC3\xA9t\xC3\xA9", "\xFF\x80", out); }, STATUS_OK,
       Text("EF771C45CB2B3F1D0EEC94B4AB9CC5E8")},
      {"AESDecrypt, lowercase digits",
       [fox_lower](char* out) { return AESDecrypt(fox_lower.c_str(), "k!", out); }, STATUS_OK,
       Text(fox)},
      {"AESDecrypt, bytes above 0x7F",
       [](char* out) { return AESDecrypt("EF771C45CB2B3F1D0EEC94B4AB9CC5E8", "\xFF\x80", out); },
       STATUS_OK, Text("\xC3\xA9t\xC3\xA9")},
      {"AESDecrypt, 31 digits",
       [](char* out) { return AESDecrypt("EF771C45CB2B3F1D0EEC94B4AB9CC5E", "", out); },
       STATUS_BAD_LENGTH, ""},
  };
}

TEST(KnownAnswers, EveryCallWritesExactlyTheExpectedBytes) {
  for (const auto& c : Table()) {
    const auto w = CallWithCanary(c.call, c.written.size() + 64);
    EXPECT_EQ(w.status, c.status) << c.what;
    EXPECT_EQ(velt_test::ToHex(w.bytes), velt_test::ToHex(c.written)) << c.what;
  }
}

}  // namespace
