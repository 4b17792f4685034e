// AESEncrypt and AESDecrypt through the shared library.
#include <gtest/gtest.h>
#include <openssl/aes.h>

#include <string>
#include <vector>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;
using velt_test::ToHex;

// Round trips texts through AESEncrypt and AESDecrypt and compares the hex with literals, with
// single blocks enciphered by OpenSSL, or with ReferenceEncrypt, which rebuilds the whole scheme.
// Encrypt and Decrypt size the output, expect STATUS_OK and return a string. Tests that care about
// the exact bytes written, or about failure, call the library directly, mostly through
// CallWithCanary. Each 16-byte block is enciphered alone under the 16 key bytes at its own offset,
// and most expected values follow from that.
std::string Encrypt(const std::string& text, const std::string& key) {
  // Padding adds at most 16 bytes, each byte becomes two digits, and a NUL follows. An empty text
  // pads to 16 bytes and fills all 33 chars.
  std::vector<char> out(2 * (text.size() + 16) + 1);
  EXPECT_EQ(AESEncrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

std::string Decrypt(const std::string& hex, const std::string& key) {
  // Two digits make one byte, and the extra char holds the NUL when the last block has no padding.
  std::vector<char> out(hex.size() / 2 + 1);
  EXPECT_EQ(AESDecrypt(hex.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

// The per-block scheme computed with OpenSSL's AES and the test's own reading
// of the padding and key-stretching rules.
std::string ReferenceEncrypt(const std::string& text, const std::string& key) {
  // Rounds up to a multiple of 16 with a minimum of 16: 0 and 16 give 16, 17 gives 32.
  auto rounded = [](std::size_t x) { return x < 16 ? 16 : (x % 16 == 0 ? x : x - x % 16 + 16); };
  const std::size_t padded = rounded(text.size());
  // The key must reach as far as the padded text, since block i reads key bytes from offset i. A
  // longer key is kept whole, but its tail is not read.
  const std::size_t working = std::max(padded, rounded(key.size()));
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // Padding counts up from zero, so "abc" is followed by 00 01 ... 0C. The leading zero ends the
  // text on decryption. A text of exactly 16 bytes gets no padding.
  for (std::size_t p = text.size(); p < padded; ++p) data.push_back(std::uint8_t(p - text.size()));
  std::vector<std::uint8_t> k(key.begin(), key.end());
  // Filler runs from FF down to 80 and starts again at FF after 128 bytes.
  for (std::size_t p = key.size(); p < working; ++p)
    k.push_back(std::uint8_t(0xFF - (p - key.size()) % 128));
  std::string hex;
  for (std::size_t i = 0; i < padded; i += 16) {
    AES_KEY ks;
    AES_set_encrypt_key(k.data() + i, 128, &ks);
    std::uint8_t out[16];
    AES_encrypt(data.data() + i, out, &ks);
    hex += ToHex(out, 16);
  }
  return hex;
}

TEST(AESText, KnownAnswersUnderEmptyKey) {
  struct Case {
    const char* text;
    const char* cipher;
  };
  const Case cases[] = {
      {"", "696E6C7543F8075322FBAC6E793FEE1C"},
      {"abc", "2E7092E365D5CDD2349E39350ED90C04"},
      {"abcdefghijklmnopq", "34B82AB2150448DE13F833BD518FB12505C36828F4C8BE5EA6BC585706A4B3E4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encrypt(c.text, ""), c.cipher) << c.text;
    EXPECT_EQ(Decrypt(c.cipher, ""), c.text) << c.text;
  }
}

TEST(AESText, BlockKeysComeFromTheirPositions) {
  // A 2-byte key with a 40-byte text: block 1 is keyed by F1 F0 ... E2.
  const std::string key = "k!";
  const std::string text(40, 'x');
  const std::string cipher = Encrypt(text, key);
  // 40 bytes pad to 48, which is 96 digits.
  ASSERT_EQ(cipher.size(), 96u);
  std::uint8_t block_key[16];
  // Filler starts at position 2, so position 16 is 14 steps down: FF - 0E = F1.
  for (int i = 0; i < 16; ++i) block_key[i] = std::uint8_t(0xF1 - i);
  AES_KEY ks;
  AES_set_encrypt_key(block_key, 128, &ks);
  std::uint8_t out[16];
  AES_encrypt(reinterpret_cast<const std::uint8_t*>(text.data()) + 16, out, &ks);
  EXPECT_EQ(cipher.substr(32, 32), ToHex(out, 16));

  // With an empty key, blocks 128 bytes apart share their key.
  const std::string repeated(256, 'r');
  const std::string c2 = Encrypt(repeated, "");
  // Digit 256 is byte 128, the start of block 8, where the filler has wrapped back to FF. Block 1
  // is keyed from EF down and must differ.
  EXPECT_EQ(c2.substr(0, 32), c2.substr(256, 32));
  EXPECT_NE(c2.substr(0, 32), c2.substr(32, 32));

  // A 16-byte key with a 32-byte text: block 1 uses the first stretching run.
  const std::string key16 = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) block_key[i] = std::uint8_t(0xFF - i);
  AES_set_encrypt_key(block_key, 128, &ks);
  // The text is all 'x', so its first 16 bytes stand for block 1 as well.
  AES_encrypt(reinterpret_cast<const std::uint8_t*>(text.data()), out, &ks);
  EXPECT_EQ(Encrypt(text.substr(0, 32), key16).substr(32), ToHex(out, 16));
}

TEST(AESText, LongKeysUseOnlyThePaddedLength) {
  const std::string a = "0123456789abcdef0123456789abcdefXXXX";
  const std::string b = "0123456789abcdef0123456789abcdefYYYYYYYYYY";
  // Ten characters pad to 16, so just the first 16 key bytes count, and these are equal. The
  // 32-byte text below reads 32 key bytes, where the keys still agree.
  EXPECT_EQ(Encrypt("short text", a), Encrypt("short text", b.substr(0, 16) + "Z"));
  EXPECT_EQ(Encrypt(std::string(32, 'q'), a), Encrypt(std::string(32, 'q'), b));
}

TEST(AESText, MatchesOpenSSLPerBlockScheme) {
  auto rng = velt_test::MakeRng(2);
  for (int i = 0; i < 1200; ++i) {
    const std::string text = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 300));
    const std::string key = velt_test::RandomText(rng, velt_test::RandomLength(rng, 0, 200));
    const std::string cipher = Encrypt(text, key);
    ASSERT_EQ(cipher, ReferenceEncrypt(text, key)) << "case " << i;
    ASSERT_EQ(Decrypt(cipher, key), text) << "case " << i;
  }
}

TEST(AESText, WritesExactlyTheStatedBytes) {
  struct Case {
    std::size_t length;
    std::size_t digits;
  };
  const Case cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 96}};
  auto rng = velt_test::MakeRng(3);
  for (const auto& c : cases) {
    const std::string text = velt_test::RandomText(rng, c.length);
    // The capacity is exactly the digits plus the NUL: length 33 pads to 48 and needs 97 bytes.
    auto enc = CallWithCanary([&](char* out) { return AESEncrypt(text.c_str(), "key", out); },
                              c.digits + 1);
    EXPECT_EQ(enc.status, STATUS_OK);
    EXPECT_EQ(enc.extent, c.digits + 1) << c.length;
    const std::string hex = enc.bytes.substr(0, c.digits);
    auto dec = CallWithCanary([&](char* out) { return AESDecrypt(hex.c_str(), "key", out); },
                              c.digits / 2 + 1);
    EXPECT_EQ(dec.status, STATUS_OK);
    // Decryption must stop at the text's own NUL and leave the padding unwritten, so length 1
    // touches 2 of the 17 bytes available.
    EXPECT_EQ(dec.extent, c.length + 1) << c.length;
    EXPECT_EQ(dec.bytes.substr(0, c.length), text);
  }
}

TEST(AESText, BadLengthsLeaveTheBufferUntouched) {
  // Valid input is a nonzero multiple of 32 digits. 16 and 48 are here because they are whole
  // bytes but not whole blocks.
  for (std::size_t length : {0u, 16u, 31u, 33u, 48u, 63u}) {
    const std::string hex(length, 'A');
    auto r = CallWithCanary([&](char* out) { return AESDecrypt(hex.c_str(), "", out); }, 64);
    EXPECT_EQ(r.status, STATUS_BAD_LENGTH) << length;
    EXPECT_EQ(r.extent, 0u) << length;
  }
  for (std::size_t length : {32u, 64u}) {
    const std::string hex(length, 'A');
    // 32 digits decrypt to at most 16 bytes and a NUL, so this buffer has room to spare. The
    // plaintext is arbitrary, hence the check on status alone.
    std::vector<char> out(length);
    EXPECT_EQ(AESDecrypt(hex.c_str(), "", out.data()), STATUS_OK) << length;
  }
}

TEST(AESText, HexDigitsAreReadByTheCharacterArithmetic) {
  const std::string upper = Encrypt("lowercase digits", "k");
  std::string lower = upper;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Decrypt(lower, "k"), "lowercase digits");
  // 'G' and 'W' read as '0', 'Z' as '3'.
  std::string odd = std::string(32, '0');
  // Counting on from 'A' as 10, 'G' is 16, 'W' is 32 and 'Z' is 35; their low four bits are 0, 0
  // and 3.
  odd[0] = 'G';
  odd[1] = 'W';
  odd[2] = 'Z';
  std::string ref = std::string(32, '0');
  ref[2] = '3';
  std::vector<char> a(17), b(17);
  EXPECT_EQ(AESDecrypt(odd.c_str(), "k", a.data()), STATUS_OK);
  EXPECT_EQ(AESDecrypt(ref.c_str(), "k", b.data()), STATUS_OK);
  // Both buffers start zeroed, so comparing whole vectors also covers the bytes after the NUL.
  EXPECT_EQ(a, b);
}

TEST(AESText, AZeroFirstByteWritesALoneNul) {
  // Encrypt a block that starts with a zero byte by hand, then decrypt it.
  std::uint8_t block_key[16], block[16] = {0, 'a', 'b'}, out[16];
  // An empty key is all filler, so block 0 is keyed by FF FE ... F0.
  for (int i = 0; i < 16; ++i) block_key[i] = std::uint8_t(0xFF - i);
  AES_KEY ks;
  AES_set_encrypt_key(block_key, 128, &ks);
  AES_encrypt(block, out, &ks);
  auto r = CallWithCanary([&](char* o) { return AESDecrypt(ToHex(out, 16).c_str(), "", o); }, 17);
  EXPECT_EQ(r.status, STATUS_OK);
  // The 'a' and 'b' after the zero byte must not reach the output.
  EXPECT_EQ(r.extent, 1u);
  EXPECT_EQ(r.bytes[0], '\0');
}

TEST(AESText, OutputMayBeTheInputMemory) {
  const std::string text = "in place, please";
  const std::string expected = Encrypt(text, "key");
  // Sized for the hex, and zero-filled so that the copied text is terminated. The 16 characters
  // become 32 digits, so the output would overrun input not yet read if the two were not kept
  // apart.
  std::vector<char> buf(expected.size() + 1);
  std::copy(text.begin(), text.end(), buf.begin());
  EXPECT_EQ(AESEncrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), expected);
  EXPECT_EQ(AESDecrypt(buf.data(), "key", buf.data()), STATUS_OK);
  EXPECT_EQ(std::string(buf.data()), text);
  // The key's memory as the output.
  std::vector<char> key(100, 0);
  // A separate copy of the key is needed for the comparison, because the call overwrites the key's
  // memory.
  std::string k = "a key";
  std::copy(k.begin(), k.end(), key.begin());
  EXPECT_EQ(AESEncrypt(text.c_str(), key.data(), key.data()), STATUS_OK);
  EXPECT_EQ(std::string(key.data()), Encrypt(text, k));
}

}  // namespace
