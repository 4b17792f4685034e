// Known answers for the exported functions: fixed inputs and every byte that
// each call writes. The Linux and the Windows builds run this same table, so
// the texts that hosts store and exchange are the same on both systems.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "helpers/test_util.h"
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

// A 1024-bit key made by Python's cryptography package.
const std::string n1024 =
    "BC2D3D1174060705FB77BF6626A84FA315768F8547693C93A461BF9E6DC13504"
    "28009DF27841555D6CA75B8EEFE5E94C993A035935E2BE994442A47A4E4A97DB"
    "9E25F0C90B0A744729457C712FA58850D3B1170FE02B0A3F212AAF632ED84B94"
    "43AF68293461F303B7F3A9903A0475B61B7923996D2210A6F3241486D57A404D";
const std::string d1024 =
    "6B29B01F625D945E59C8E61CFC62D9875C4FBA880214F2447A56985356D9B2A1"
    "7D4E6CA48ACB5A1BEC269AC399E6EAA78E933518F6D0FC0E388B6333ABA65B37"
    "E17E23DFAFEE3B2BC19352DCCEB2A9CE3A829C83A54228466868E51216E71061"
    "94C7E9C2FF5E6C61237F8B98D50074CB73DF25BD61A8AB9ABBE009AB7E572F41";

// A text as written by the library: its bytes, then the NUL.
std::string Text(const std::string& s) {
  return s + '\0';
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<KnownAnswer> Table() {
  // AES and Blowfish: each block enciphered on its own, under the stretched
  // key bytes that the block takes, by OpenSSL (AES-128 through Python's
  // cryptography package; BF_set_key/BF_ecb_encrypt of libcrypto).
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  const std::string fox_aes =
      "07593FBD87237602B9BCE7F09032528533A6B3EAA72D683F3260DE283E2F43CA"
      "958D500D198037B040F9C4FA00DD08BE";
  const char* const horse = "correct horse battery staple";
  const char* const high = "\xC3\xA9t\xC3\xA9";  // bytes above 0x7F, in text and key
  const char* const high_key = "\xFF\x80";

  // RSA: two blocks that OpenSSL encrypted under the 1024-bit key with
  // RSAES-OAEP (SHA-256, MGF1 over SHA-256, empty label), which is the
  // library's padding at that size. Then a 128-bit key (two 64-bit primes with
  // their top bits set) and a block padded by the library's rule for that size
  // (4-byte seed and label-hash area), written out in Python with hashlib's
  // SHA-256.
  const std::string c1024 =
      "ADCB3067AA1E8CE827FEC51096023F05D06F1FC9FADD156A9552AEBD3A1EB66F"
      "0E3E52E3A49826436735EAE1CCCA40B87ED4A5CFB8009DE60F010199B61189C4"
      "9E2DFFF36194D960C1E35C3A44564D9C91081265D833FA347E98E23B976B35D1"
      "C784BC6F1D496EBCEF36BC5E061B92CF139611D2497FF710F6EABC6E576C6CDF"
      "B9DA40DA5BAC614D13C92E358C6070CBD6B4BFC7E370804758A556D5BB171EF4"
      "5064994223CEAB184E3844BF4C096EA07A30ACDD087D42965BAB11B124E17FBC"
      "F628A71872353C84431FC4E36717B54B6AB24B4DDFA024A41D87F730CE4D419D"
      "19C7684146E5E84542AC9EC4F42C0CE8B6D34AA68E435B7144BF74031E482DC1";
  const std::string rsa_text =
      "Velt_Crypt known answer: a text of seventy bytes, cut into two blocks.";
  const char* const n128 = "DD902207466D3A270F14DD2D3135806F";
  const char* const d128 = "48666A703527C929D1A1FC5142B7DD71";
  const char* const c128 = "195B7E576B16CF980DEF3A30FA7A0053";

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
       [=](char* out) { return AESDecrypt(Lower(fox_aes).c_str(), "k!", out); }, STATUS_OK,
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

      // RSA decryption of fixed blocks; encryption and key generation are
      // randomised and checked by the way back (below).
      {"RSADecrypt, 1024 bits, two OpenSSL blocks",
       [=](char* out) { return RSADecrypt(c1024.c_str(), n1024.c_str(), d1024.c_str(), out); },
       STATUS_OK, Text(rsa_text)},
      {"RSADecrypt, 1024 bits, lowercase digits",
       [=](char* out) {
         return RSADecrypt(Lower(c1024).c_str(), Lower(n1024).c_str(), Lower(d1024).c_str(), out);
       },
       STATUS_OK, Text(rsa_text)},
      {"RSADecrypt, 128 bits", [=](char* out) { return RSADecrypt(c128, n128, d128, out); },
       STATUS_OK, Text("Velt!!")},
      {"RSADecrypt, exponent of no key",
       [=](char* out) { return RSADecrypt(c128, n128, "01", out); }, STATUS_INVALID_VALUE, ""},
      {"RSADecrypt, block above the modulus",
       [=](char* out) { return RSADecrypt("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", n128, d128, out); },
       STATUS_OUT_OF_RANGE, ""},
      {"RSADecrypt, odd exponent length",
       [=](char* out) { return RSADecrypt(c128, n128, "123", out); }, STATUS_BAD_LENGTH, ""},
      {"RSAEncrypt, empty text", [=](char* out) { return RSAEncrypt("", n128, out); }, STATUS_OK,
       Text("")},
      {"RSADecrypt, empty ciphertext", [=](char* out) { return RSADecrypt("", n128, d128, out); },
       STATUS_OK, Text("")},
      {"RSADecrypt, empty ciphertext, odd exponent length",
       [=](char* out) { return RSADecrypt("", n128, "123", out); }, STATUS_BAD_LENGTH, ""},
      {"RSAEncrypt, 31-digit modulus",
       [](char* out) { return RSAEncrypt("text", "DD902207466D3A270F14DD2D3135806", out); },
       STATUS_BAD_LENGTH, ""},
      // A modulus whose value is a byte shorter than its text: refused before
      // anything is encrypted, as no key could decrypt the blocks.
      {"RSAEncrypt, modulus with a leading zero byte",
       [](char* out) { return RSAEncrypt("text", "00902207466D3A270F14DD2D3135806F", out); },
       STATUS_INVALID_VALUE, ""},
      {"RSAMakeKey, size index 6",
       [](char* out) {
         char exponent[8];
         return RSAMakeKey(6, out, exponent);
       },
       STATUS_BAD_SIZE, ""},
      {"RSAMakeKey, size index -1",
       [](char* out) {
         char exponent[8];
         return RSAMakeKey(-1, out, exponent);
       },
       STATUS_BAD_SIZE, ""},
  };
}

TEST(KnownAnswers, EveryCallWritesExactlyTheExpectedBytes) {
  for (const auto& c : Table()) {
    const auto w = CallWithCanary(c.call, c.written.size() + 64);
    EXPECT_EQ(w.status, c.status) << c.what;
    EXPECT_EQ(velt_test::ToHex(w.bytes), velt_test::ToHex(c.written)) << c.what;
  }
}

// RSA keys and padding seeds are random: a fresh key of every size and the
// fixed key above are checked by the size of what they write and by the way
// back. This also runs the big-integer code at every size on both systems.
TEST(KnownAnswers, RandomisedRSACallsComeBack) {
  struct Key {
    std::string modulus, exponent;
  };
  std::vector<Key> keys = {{n1024, d1024}};
  for (int index = 0; index <= 5; ++index) {
    const std::size_t digits = std::size_t{32} << index;
    std::vector<char> modulus(digits + 1 + 64, '\x5A'), exponent(digits + 1 + 64, '\x5A');
    ASSERT_EQ(RSAMakeKey(index, modulus.data(), exponent.data()), STATUS_OK) << index;
    ASSERT_EQ(std::string(modulus.data()).size(), digits) << index;
    EXPECT_EQ(modulus[digits + 1], '\x5A') << index;
    keys.push_back({modulus.data(), exponent.data()});
  }
  const std::string text = "a text of several blocks under the smaller keys, \xC3\xA9t\xC3\xA9";
  for (const auto& key : keys) {
    const std::size_t block = key.modulus.size() / 4 - 2;  // message bytes per block
    const std::size_t digits = (text.size() + block - 1) / block * key.modulus.size();
    // Each encryption differs, so one run into a canary-filled buffer.
    std::vector<char> cipher(digits + 1 + 64, '\x5A');
    ASSERT_EQ(RSAEncrypt(text.c_str(), key.modulus.c_str(), cipher.data()), STATUS_OK);
    ASSERT_EQ(std::string(cipher.data()).size(), digits) << key.modulus;
    EXPECT_EQ(cipher[digits + 1], '\x5A') << key.modulus;
    const auto plain = CallWithCanary(
        [&](char* out) {
          return RSADecrypt(cipher.data(), key.modulus.c_str(), key.exponent.c_str(), out);
        },
        text.size() + 1);
    EXPECT_EQ(plain.status, STATUS_OK) << key.modulus;
    EXPECT_EQ(plain.bytes, Text(text)) << key.modulus;
  }
}

}  // namespace
