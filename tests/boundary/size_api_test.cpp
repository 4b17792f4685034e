// The output-size helpers of the public header against the bytes that the
// functions of the shared library actually write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "helpers/test_util.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;

// A text of `n` bytes with no zero byte, so decryption gives it back whole.
std::string Text(std::size_t n) {
  std::string s;
  // The letters repeat every 26 bytes, so Text(27) ends in "za" and a shorter text is always the
  // start of a longer one.
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// Lengths around every block boundary the sizes turn on.
const std::size_t kLengths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   15,
                                16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 257};

// For calls whose output is random (RSAEncrypt): how far either of two runs
// into differently filled buffers reached, without asking for equal bytes.
velt_test::Written CallRandomWithCanary(const std::function<int(char*)>& call,
                                        std::size_t capacity) {
  velt_test::Written w;
  // A last byte equal to the fill looks unwritten. No byte equals both fills, so when both runs
  // end in the same byte, such as the closing NUL, the larger extent is the true one.
  for (const char fill : {'\x5A', '\xA5'}) {
    // The 64 spare bytes catch an overrun inside the buffer, where it shows as an extent above
    // `capacity`.
    std::string buf(capacity + 64, fill);
    w.status = call(buf.data());
    const std::size_t last = buf.find_last_not_of(fill);
    // The extent is an index plus one: a last changed byte at 32 means 33 bytes written. A buffer
    // still full of the fill gives npos and counts as 0.
    const std::size_t extent = last == std::string::npos ? 0 : last + 1;
    if (extent >= w.extent) {
      w.extent = extent;
      w.bytes = buf.substr(0, extent);
    }
  }
  return w;
}

// An exact size: the call writes exactly `size` bytes, the last a NUL.
void ExpectExact(const std::function<int(char*)>& call, std::size_t size, const std::string& what,
                 bool random_output = false) {
  // The helpers return 0 for a length they refuse, and size - 1 below would then wrap around. The
  // assertion leaves this function only; the calling test goes on.
  ASSERT_GT(size, 0u) << what;
  const auto w = random_output ? CallRandomWithCanary(call, size) : CallWithCanary(call, size);
  EXPECT_EQ(w.status, STATUS_OK) << what;
  EXPECT_EQ(w.extent, size) << what;
  // A wrong extent has already been reported; the guard keeps the index inside w.bytes.
  if (w.extent == size) {
    EXPECT_EQ(w.bytes[size - 1], '\0') << what;
  }
}

// A bound: the call writes at most `size` bytes.
std::size_t ExpectWithin(const std::function<int(char*)>& call, std::size_t size,
                         const std::string& what) {
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_GT(size, 0u) << what;
  const auto w = CallWithCanary(call, size);
  EXPECT_EQ(w.status, STATUS_OK) << what;
  EXPECT_LE(w.extent, size) << what;
  // Callers that know the text length compare the extent more tightly than the bound does.
  return w.extent;
}

// A refused length: size 0, the call fails and writes nothing.
void ExpectRefused(const std::function<int(char*)>& call, std::size_t size, int status,
                   const std::string& what) {
  EXPECT_EQ(size, 0u) << what;
  const auto w = CallWithCanary(call, 16);
  EXPECT_EQ(w.status, status) << what;
  EXPECT_EQ(w.extent, 0u) << what;
}

// One row per cipher, so that the same loops test all three. The encrypt size takes a count of
// text bytes, the decrypt size a count of hex digits, and both results include the NUL.
struct BlockFamily {
  const char* name;
  // In bytes of text; the ciphertext of one block is twice as many hex digits.
  std::size_t block;
  CryptStatus (*encrypt)(const char*, const char*, char*);
  CryptStatus (*decrypt)(const char*, const char*, char*);
  std::size_t (*encrypt_size)(std::size_t);
  std::size_t (*decrypt_size)(std::size_t);
  // Chooses between the exact check and the bound. For the 16 digits of a 5-byte text, Blowfish
  // writes 8 bytes and the NUL, 9 in all, while DES writes 5 and the NUL, 6.
  bool decrypt_exact;  // writes every block byte, not just the text
};
const BlockFamily kFamilies[] = {
    {"AES", 16, AESEncrypt, AESDecrypt, AESEncryptSize, AESDecryptSize, false},
    {"DES", 8, DESEncrypt, DESDecrypt, DESEncryptSize, DESDecryptSize, false},
    {"Blowfish", 8, BlowFishEncrypt, BlowFishDecrypt, BlowFishEncryptSize, BlowFishDecryptSize,
     true},
};

// The size is two digits for each byte of the padded text, plus the NUL. For AES, 0 and 16 bytes
// both give 33 and 17 bytes give 65: an empty text still takes a block, a full one gets no extra.
TEST(OutputSize, BlockCipherEncryptionIsExact) {
  for (const auto& f : kFamilies) {
    for (const std::size_t n : kLengths) {
      // The size helper is not told the key length, so one size must hold for an empty key, a
      // short one and a long one.
      for (const std::size_t k : {0, 5, 16, 40}) {
        const std::string text = Text(n), key = Text(k);
        ExpectExact(
            [&](char* out) { return f.encrypt(text.c_str(), key.c_str(), out); }, f.encrypt_size(n),
            std::string(f.name) + " encrypt L=" + std::to_string(n) + " K=" + std::to_string(k));
      }
    }
  }
}

TEST(OutputSize, BlockCipherDecryptionStaysWithinItsSize) {
  for (const auto& f : kFamilies) {
    for (const std::size_t n : kLengths) {
      const std::string text = Text(n);
      std::string hex(f.encrypt_size(n), '\0');
      ASSERT_EQ(f.encrypt(text.c_str(), "key", hex.data()), STATUS_OK);
      // Drops the NUL, so that hex.size() is the digit count that decrypt_size expects.
      hex.resize(hex.size() - 1);
      const std::string what = std::string(f.name) + " decrypt L=" + std::to_string(n);
      const auto call = [&](char* out) { return f.decrypt(hex.c_str(), "key", out); };
      const std::size_t size = f.decrypt_size(hex.size());
      if (f.decrypt_exact) {
        ExpectExact(call, size, what);
      } else {
        const std::size_t extent = ExpectWithin(call, size, what);
        // No padding when the text fills whole blocks: then the bound is met.
        if (n > 0 && n % f.block == 0) {
          EXPECT_EQ(extent, size) << what;
        }
      }
    }
    // Digit counts that are not a positive number of whole blocks. For AES, where a block is 32
    // digits, they are 0, 1, 16, 31, 33 and 48, so even counts are refused as well as odd ones.
    for (const std::size_t bad :
         {std::size_t{0}, std::size_t{1}, f.block, 2 * f.block - 1, 2 * f.block + 1, 3 * f.block}) {
      // 'A' is a valid hex digit, which leaves the length as the one reason to refuse.
      const std::string hex(bad, 'A');
      ExpectRefused([&](char* out) { return f.decrypt(hex.c_str(), "key", out); },
                    f.decrypt_size(bad), STATUS_BAD_LENGTH,
                    std::string(f.name) + " decrypt L=" + std::to_string(bad));
    }
  }
}

TEST(OutputSize, Base64) {
  for (const std::size_t n : kLengths) {
    // Encoding an empty text is an error, checked after the loop.
    if (n == 0) continue;
    const std::string text = Text(n);
    ExpectExact([&](char* out) { return Base64Encode(text.c_str(), out); }, Base64EncodeSize(n),
                "Base64Encode L=" + std::to_string(n));
    std::string b64(Base64EncodeSize(n), '\0');
    ASSERT_EQ(Base64Encode(text.c_str(), b64.data()), STATUS_OK);
    b64.resize(b64.size() - 1);
    // The exact count, from the '=' at the end, within the length-only bound.
    const std::size_t exact = Base64DecodedLength(b64.c_str(), b64.size()) + 1;
    // Four bytes encode to 8 characters ending in "==": the exact size is 5 with the NUL, while
    // the length alone allows 7.
    EXPECT_EQ(exact, n + 1);
    EXPECT_LE(exact, Base64DecodeSize(b64.size()));
    ExpectExact([&](char* out) { return Base64Decode(b64.c_str(), out); }, exact,
                "Base64Decode L=" + std::to_string(n));
  }
  // Zero bytes among the decoded ones are counted too.
  ExpectExact([&](char* out) { return Base64Decode("AAAA", out); }, Base64DecodeSize(4),
              "Base64Decode AAAA");
  ExpectRefused([&](char* out) { return Base64Encode("", out); }, Base64EncodeSize(0),
                STATUS_BAD_LENGTH, "Base64Encode of nothing");
  // Lengths 0, 3 and 5: none is a positive multiple of four.
  for (const char* bad : {"", "QUJ", "QUJDR"}) {
    ExpectRefused([&](char* out) { return Base64Decode(bad, out); },
                  Base64DecodeSize(std::strlen(bad)), STATUS_BAD_LENGTH, bad);
  }
}

TEST(OutputSize, DigestsAreFixed) {
  // MD5 appends at least 9 bytes, so 55 bytes still fit one 64-byte block and 56 need a second.
  // The output stays at 33 bytes for MD5 and 129 for SHA-512.
  for (const std::size_t n : {0, 1, 55, 56, 64, 1000}) {
    const std::string text = Text(n);
    ExpectExact([&](char* out) { return MD5Encrypt(text.c_str(), out); }, MD5EncryptSize(),
                "MD5 L=" + std::to_string(n));
    ExpectExact([&](char* out) { return SHAEncrypt(text.c_str(), out); }, SHAEncryptSize(),
                "SHA-512 L=" + std::to_string(n));
  }
}

TEST(OutputSize, RSAMakeKeyAtEverySize) {
  for (std::int32_t index = 0; index <= 5; ++index) {
    const std::size_t size = RSAMakeKeyModulusSize(index);
    ASSERT_GT(size, 0u) << index;
    // Neither fill is a hex digit or a NUL, so no byte of a key can pass for an untouched one.
    std::string modulus(size + 64, '\x5A'), exponent(size + 64, '\xA5');
    ASSERT_EQ(RSAMakeKey(index, modulus.data(), exponent.data()), STATUS_OK) << index;
    // If nothing was written, npos + 1 wraps to 0 and the comparison fails.
    EXPECT_EQ(modulus.find_last_not_of('\x5A') + 1, size) << index;
    EXPECT_EQ(modulus[size - 1], '\0') << index;
    // The exponent's size is an upper bound, unlike that of the modulus.
    EXPECT_LE(exponent.find_last_not_of('\xA5') + 1, RSAMakeKeyExponentSize(index)) << index;
  }
  for (const std::int32_t bad : {-1, 6, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(RSAMakeKeyModulusSize(bad), 0u) << bad;
    std::string modulus(64, '\x5A'), exponent(64, '\x5A');
    EXPECT_EQ(RSAMakeKey(bad, modulus.data(), exponent.data()), STATUS_BAD_SIZE) << bad;
    // Joining both buffers checks in one step that a refused index leaves each of them untouched.
    EXPECT_EQ(modulus + exponent, std::string(128, '\x5A')) << bad;
  }
}

TEST(OutputSize, RSAEncryptIsExactAndDecryptWithin) {
  for (const std::int32_t index : {0, 2}) {
    std::string modulus(RSAMakeKeyModulusSize(index), '\0');
    std::string exponent(RSAMakeKeyExponentSize(index), '\0');
    ASSERT_EQ(RSAMakeKey(index, modulus.data(), exponent.data()), STATUS_OK);
    modulus.resize(modulus.size() - 1);
    // The exponent may be shorter than its buffer, so it is cut at its NUL and not by the size.
    exponent.resize(std::strlen(exponent.c_str()));
    // Text bytes per block: 32 digits give 6, and the 128 digits of index 2 give 30.
    const std::size_t block = modulus.size() / 4 - 2;
    // With 6-byte blocks these are 0, 1, 5, 6, 7, 12 and 13 bytes, in 0, 1, 1, 1, 2, 2 and 3
    // blocks, so the encrypted sizes run 1, 33, 33, 33, 65, 65 and 97.
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 2 * block, 2 * block + 1}) {
      const std::string text = Text(n);
      const std::string what = "M=" + std::to_string(modulus.size()) + " L=" + std::to_string(n);
      const std::size_t size = RSAEncryptSize(n, modulus.size());
      ExpectExact([&](char* out) { return RSAEncrypt(text.c_str(), modulus.c_str(), out); }, size,
                  what, /*random_output=*/true);
      std::string hex(size, '\0');
      // ExpectExact keeps its output to itself, so the text is encrypted again to have a
      // ciphertext to decrypt.
      ASSERT_EQ(RSAEncrypt(text.c_str(), modulus.c_str(), hex.data()), STATUS_OK);
      hex.resize(size - 1);
      const std::size_t extent = ExpectWithin(
          [&](char* out) {
            return RSADecrypt(hex.c_str(), modulus.c_str(), exponent.c_str(), out);
          },
          RSADecryptSize(hex.size(), modulus.size(), exponent.size()), what);
      // The bound counts more than the text: 7 bytes under a 32-digit modulus make 64 digits and a
      // size of 17, yet only 8 bytes are written.
      EXPECT_EQ(extent, n + 1) << what;
    }
    // The longer modulus has 48 or 144 digits, not a multiple of 32. Decryption accepted the
    // exponent, so its length is even and one digit less makes it odd.
    const std::string odd_blocks = modulus + modulus.substr(0, 16), odd = exponent.substr(1);
    ExpectRefused([&](char* out) { return RSAEncrypt("x", odd_blocks.c_str(), out); },
                  RSAEncryptSize(1, odd_blocks.size()), STATUS_BAD_LENGTH, "RSAEncrypt M+16");
    // Two digits more than a block keep the count even, so only the whole-block rule can refuse
    // it.
    const std::string hex(modulus.size() + 2, 'A');
    ExpectRefused(
        [&](char* out) { return RSADecrypt(hex.c_str(), modulus.c_str(), exponent.c_str(), out); },
        RSADecryptSize(hex.size(), modulus.size(), exponent.size()), STATUS_BAD_LENGTH,
        "RSADecrypt T not whole blocks");
    // The modulus serves as a ciphertext of exactly one block, leaving the exponent as the only
    // bad length.
    ExpectRefused(
        [&](char* out) { return RSADecrypt(modulus.c_str(), modulus.c_str(), odd.c_str(), out); },
        RSADecryptSize(modulus.size(), modulus.size(), odd.size()), STATUS_BAD_LENGTH,
        "RSADecrypt odd exponent");
  }
}

// Sizes that a size_t cannot hold are 0, never a wrapped-around small number.
TEST(OutputSize, OverflowGivesZero) {
  constexpr std::size_t kMax = SIZE_MAX;
  constexpr std::size_t kHalf = (kMax - 1) / 2;  // the largest P with 2P+1 representable
  // The largest whole-block lengths whose sizes still fit. With a 64-bit size_t, top16 is 2^63 -
  // 16 and its size 2^64 - 31; one byte more pads to 2^63, whose size would be 2^64 + 1.
  const std::size_t top16 = kHalf - kHalf % 16, top8 = kHalf - kHalf % 8;
  EXPECT_EQ(AESEncryptSize(top16), 2 * top16 + 1);
  EXPECT_EQ(AESEncryptSize(top16 + 1), 0u);
  EXPECT_EQ(AESEncryptSize(kMax), 0u);
  EXPECT_EQ(DESEncryptSize(top8), 2 * top8 + 1);
  EXPECT_EQ(DESEncryptSize(top8 + 1), 0u);
  // Here rounding up to a whole block already overflows, before any doubling.
  EXPECT_EQ(BlowFishEncryptSize(kMax - 3), 0u);
  // Decryption halves the digit count, so even the longest whole-block input has a size that fits.
  EXPECT_EQ(AESDecryptSize(kMax - kMax % 32), (kMax - kMax % 32) / 2 + 1);

  const std::size_t groups = (kMax - 1) / 4;  // the largest group count with 4g+1 representable
  EXPECT_EQ(Base64EncodeSize(3 * groups), 4 * groups + 1);
  // One byte more opens another group of four characters, which no longer fits.
  EXPECT_EQ(Base64EncodeSize(3 * groups + 1), 0u);
  EXPECT_EQ(Base64EncodeSize(kMax), 0u);
  // Dividing before multiplying keeps the expected value itself from wrapping.
  EXPECT_EQ(Base64DecodeSize(kMax - kMax % 4), (kMax - kMax % 4) / 4 * 3 + 1);

  // With M = 32 a block holds 6 bytes and takes 32 digits.
  const std::size_t blocks = (kMax - 1) / 32;
  EXPECT_EQ(RSAEncryptSize(6 * blocks, 32), 32 * blocks + 1);
  EXPECT_EQ(RSAEncryptSize(6 * blocks + 1, 32), 0u);
  EXPECT_EQ(RSAEncryptSize(kMax, 1024), 0u);
  EXPECT_EQ(RSADecryptSize(kMax - kMax % 1024, 1024, 2), (kMax - kMax % 1024) / 4 + 1);
}

// RSA sizes at the block counts they turn on.
TEST(OutputSize, TableValues) {
  // The label lists the call's arguments in order, and `want` is a literal, independent of the
  // formulas used in the other tests.
  struct Case {
    const char* what;
    std::size_t got, want;
  };
  // An empty ciphertext does not excuse bad lengths: 0/32/2 needs 1 byte for the NUL, but 0/48/2
  // and 0/32/3 are refused. 1056 is a multiple of 32 but above the largest modulus, 1024 digits.
  const Case cases[] = {
      {"RSAMakeKey -1", RSAMakeKeyModulusSize(-1), 0},
      {"RSAMakeKey 0", RSAMakeKeyModulusSize(0), 33},
      {"RSAMakeKey 5", RSAMakeKeyModulusSize(5), 1025},
      {"RSAMakeKey 6", RSAMakeKeyExponentSize(6), 0},
      {"RSAEncrypt 0/32", RSAEncryptSize(0, 32), 1},
      {"RSAEncrypt 6/32", RSAEncryptSize(6, 32), 33},
      {"RSAEncrypt 7/32", RSAEncryptSize(7, 32), 65},
      {"RSAEncrypt 13/32", RSAEncryptSize(13, 32), 97},
      {"RSAEncrypt 62/256", RSAEncryptSize(62, 256), 257},
      {"RSAEncrypt 63/256", RSAEncryptSize(63, 256), 513},
      {"RSAEncrypt 1/48", RSAEncryptSize(1, 48), 0},
      {"RSAEncrypt 1/1056", RSAEncryptSize(1, 1056), 0},
      {"RSADecrypt 64/32/2", RSADecryptSize(64, 32, 2), 17},
      {"RSADecrypt 0/32/2", RSADecryptSize(0, 32, 2), 1},
      {"RSADecrypt 0/48/2", RSADecryptSize(0, 48, 2), 0},
      {"RSADecrypt 0/32/3", RSADecryptSize(0, 32, 3), 0},
      {"RSADecrypt 48/32/2", RSADecryptSize(48, 32, 2), 0},
      {"RSADecrypt 64/32/3", RSADecryptSize(64, 32, 3), 0},
      {"RSADecrypt 64/32/0", RSADecryptSize(64, 32, 0), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace

// The README gives hosts that cannot call the helpers one formula each, in
// integer arithmetic; every one must be at least the helper's size.
TEST(OutputSize, ReadmeBoundsCoverTheHelpers) {
  // n stands for text bytes in the encryption formulas and for digits in the decryption ones.
  // Refused lengths have size 0, so any bound covers them.
  for (std::size_t n = 0; n <= 4100; ++n) {
    // The empty text sets the constant: it needs exactly 33. Other lengths gain at most 15 padding
    // bytes, which makes 2n + 31.
    EXPECT_GE(2 * n + 33, AESEncryptSize(n)) << n;
    EXPECT_GE(2 * n + 17, DESEncryptSize(n)) << n;
    EXPECT_GE(2 * n + 17, BlowFishEncryptSize(n)) << n;
    EXPECT_GE(n / 2 + 1, AESDecryptSize(n)) << n;
    EXPECT_GE(n / 2 + 1, DESDecryptSize(n)) << n;
    EXPECT_GE(n / 2 + 1, BlowFishDecryptSize(n)) << n;
    // A rest of 1 or 2 bytes takes one more group, so 4 bytes need exactly 9; for whole groups the
    // bound is 4 too high.
    EXPECT_GE(4 * (n / 3) + 5, Base64EncodeSize(n)) << n;
    EXPECT_GE(3 * (n / 4) + 1, Base64DecodeSize(n)) << n;
    for (std::size_t m = 32; m <= 1024; m += 32) {
      // The formula always adds a block: 7 bytes at 32 digits need exactly 65, while 6 bytes need
      // 33 and are given 65.
      EXPECT_GE(m * (n / (m / 4 - 2) + 1) + 1, RSAEncryptSize(n, m)) << n << ' ' << m;
      EXPECT_GE(n / 4 + 1, RSADecryptSize(n, m, 2)) << n << ' ' << m;
    }
  }
  for (std::int32_t i = 0; i <= 5; ++i) {
    EXPECT_GE((std::size_t{32} << i) + 1, RSAMakeKeyModulusSize(i));
    EXPECT_GE((std::size_t{32} << i) + 1, RSAMakeKeyExponentSize(i));
    // A fixed buffer of 1025 bytes holds the modulus at every index.
    EXPECT_GE(std::size_t{1025}, RSAMakeKeyModulusSize(i));
  }
}
