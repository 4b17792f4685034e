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
using namespace std::string_literals;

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
  // AES and Blowfish: each block enciphered on its own, under the stretched
  // key bytes that the block takes, by OpenSSL (AES-128 through Python's
  // cryptography package; BF_set_key/BF_ecb_encrypt of libcrypto).
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  const std::string fox_aes =
      "07593FBD87237602B9BCE7F09032528533A6B3EAA72D683F3260DE283E2F43CA"
      "958D500D198037B040F9C4FA00DD08BE";
  std::string fox_aes_lower = fox_aes;
  for (auto& c : fox_aes_lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const char* const horse = "correct horse battery staple";
  const char* const high = "\xC3\xA9t\xC3\xA9";  // bytes above 0x7F, in text and key
  const char* const high_key = "\xFF\x80";

  return {
      {"AESEncrypt, one block", [=](char* out) { return AESEncrypt("Attack at dawn", horse, out); },
       STATUS_OK, Text("EC25CB6DBBD6D79A761E0D6061779A94")},
      {"AESEncrypt, empty text and key", [](char* out) { return AESEncrypt("", "", out); },
       STATUS_OK, Text("696E6C7543F8075322FBAC6E793FEE1C")},
      {"AESEncrypt, three blocks, short key",
       [=](char* out) { return AESEncrypt(fox.c_str(), "k!", out); }, STATUS_OK, Text(fox_aes)},
      {"AESEncrypt, whole block, no padding block",
       [](char* out) { return AESEncrypt("0123456789abcdef", "0123456789abcdef", out); }, STATUS_OK,
       Text("72727E881EDCFD0100A718687909B565")},
      {"AESEncrypt, high bytes", [=](char* out) { return AESEncrypt(high, high_key, out); },
       STATUS_OK, Text("EF771C45CB2B3F1D0EEC94B4AB9CC5E8")},
      {"AESDecrypt, lowercase digits",
       [=](char* out) { return AESDecrypt(fox_aes_lower.c_str(), "k!", out); }, STATUS_OK,
       Text(fox)},
      {"AESDecrypt, high bytes",
       [=](char* out) { return AESDecrypt("EF771C45CB2B3F1D0EEC94B4AB9CC5E8", high_key, out); },
       STATUS_OK, Text(high)},
      {"AESDecrypt, 31 digits",
       [](char* out) { return AESDecrypt("EF771C45CB2B3F1D0EEC94B4AB9CC5E", "", out); },
       STATUS_BAD_LENGTH, ""},

      // The DES variant has no outside implementation: the answers under the
      // empty key are the cipher's published examples; the keyed ones were
      // recorded from the Linux build.
      {"DESEncrypt, empty text and key", [](char* out) { return DESEncrypt("", "", out); },
       STATUS_OK, Text("E9A0F160C5865C69")},
      {"DESEncrypt, two blocks", [](char* out) { return DESEncrypt("abcdefghij", "", out); },
       STATUS_OK, Text("1B1DD768996FE269C01EC460B175341C")},
      {"DESEncrypt, keyed", [=](char* out) { return DESEncrypt("Attack at dawn", horse, out); },
       STATUS_OK, Text("C7590929B7BBA261547CD425CBE00AAA")},
      {"DESEncrypt, high bytes", [=](char* out) { return DESEncrypt(high, high_key, out); },
       STATUS_OK, Text("338AACA801B77376")},
      {"DESDecrypt, lowercase digits",
       [](char* out) { return DESDecrypt("1b1dd768996fe269c01ec460b175341c", "", out); }, STATUS_OK,
       Text("abcdefghij")},
      {"DESDecrypt, high bytes",
       [=](char* out) { return DESDecrypt("338AACA801B77376", high_key, out); }, STATUS_OK,
       Text(high)},
      {"DESDecrypt, 15 digits", [](char* out) { return DESDecrypt("338AACA801B7737", "", out); },
       STATUS_BAD_LENGTH, ""},

      {"BlowFishEncrypt, empty text and key",
       [](char* out) { return BlowFishEncrypt("", "", out); }, STATUS_OK, Text("525060EB96525EE7")},
      {"BlowFishEncrypt, two blocks",
       [](char* out) { return BlowFishEncrypt("abcdefghij", "", out); }, STATUS_OK,
       Text("D0ABC8FE4269586E5FC4F6BC10EF80DD")},
      {"BlowFishEncrypt, keyed",
       [=](char* out) { return BlowFishEncrypt("Attack at dawn", horse, out); }, STATUS_OK,
       Text("EA8D25B3C711C82198A63C3B9507A4AA")},
      {"BlowFishEncrypt, high bytes",
       [=](char* out) { return BlowFishEncrypt(high, high_key, out); }, STATUS_OK,
       Text("7409B32D87B8D5E4")},
      // Blowfish decryption writes every decrypted byte, the padding too.
      {"BlowFishDecrypt, lowercase digits",
       [](char* out) { return BlowFishDecrypt("e4ca05778b36fa5a", "", out); }, STATUS_OK,
       Text("abc\x00\x01\x02\x03\x04"s)},
      {"BlowFishDecrypt, high bytes",
       [=](char* out) { return BlowFishDecrypt("7409B32D87B8D5E4", high_key, out); }, STATUS_OK,
       Text(high + "\x00\x01\x02"s)},
      {"BlowFishDecrypt, 17 digits",
       [](char* out) { return BlowFishDecrypt("7409B32D87B8D5E40", "", out); }, STATUS_BAD_LENGTH,
       ""},

      // Base64: RFC 4648, section 10, and bytes above 0x7F.
      {"Base64Encode f", [](char* out) { return Base64Encode("f", out); }, STATUS_OK, Text("Zg==")},
      {"Base64Encode fo", [](char* out) { return Base64Encode("fo", out); }, STATUS_OK,
       Text("Zm8=")},
      {"Base64Encode foobar", [](char* out) { return Base64Encode("foobar", out); }, STATUS_OK,
       Text("Zm9vYmFy")},
      {"Base64Encode, high bytes", [](char* out) { return Base64Encode("\xC4\xE3", out); },
       STATUS_OK, Text("xOM=")},
      {"Base64Encode, empty text", [](char* out) { return Base64Encode("", out); },
       STATUS_BAD_LENGTH, ""},
      {"Base64Decode Zm9vYg==", [](char* out) { return Base64Decode("Zm9vYg==", out); }, STATUS_OK,
       Text("foob")},
      {"Base64Decode, high bytes", [](char* out) { return Base64Decode("gICA", out); }, STATUS_OK,
       Text("\x80\x80\x80")},
      {"Base64Decode, zero bytes", [](char* out) { return Base64Decode("AAAA", out); }, STATUS_OK,
       Text("\x00\x00\x00"s)},
      {"Base64Decode, 5 characters", [](char* out) { return Base64Decode("Zm9vY", out); },
       STATUS_BAD_LENGTH, ""},
      {"Base64Decode, '=' inside", [](char* out) { return Base64Decode("Zm=v", out); },
       STATUS_BAD_CHARACTER, ""},
      {"Base64Decode, high byte", [](char* out) { return Base64Decode("Zm9\xC4", out); },
       STATUS_BAD_CHARACTER, ""},

      // Digests: RFC 1321, section A.5; FIPS 180-2, appendix C; the text of
      // high bytes digested by Python's hashlib.
      {"MD5Encrypt, empty text", [](char* out) { return MD5Encrypt("", out); }, STATUS_OK,
       Text("D41D8CD98F00B204E9800998ECF8427E")},
      {"MD5Encrypt abc", [](char* out) { return MD5Encrypt("abc", out); }, STATUS_OK,
       Text("900150983CD24FB0D6963F7D28E17F72")},
      {"MD5Encrypt, message digest", [](char* out) { return MD5Encrypt("message digest", out); },
       STATUS_OK, Text("F96B697D7CB7938D525A2F31AAF161D0")},
      {"MD5Encrypt, high bytes", [=](char* out) { return MD5Encrypt(high, out); }, STATUS_OK,
       Text("DEAF6A1E9612A4D8C221E68EE23D58D2")},
      {"SHAEncrypt, empty text", [](char* out) { return SHAEncrypt("", out); }, STATUS_OK,
       Text("CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
            "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E")},
      {"SHAEncrypt abc", [](char* out) { return SHAEncrypt("abc", out); }, STATUS_OK,
       Text("DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
            "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F")},
      {"SHAEncrypt, two blocks",
       [](char* out) {
         return SHAEncrypt(
             "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
             "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
             out);
       },
       STATUS_OK,
       Text("8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
            "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909")},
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
