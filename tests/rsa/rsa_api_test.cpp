// RSAMakeKey, RSAEncrypt and RSADecrypt through the shared library, with
// OpenSSL as the independent implementation of RSA and RSA-OAEP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "helpers/test_util.h"
#include "reference/rsa_oracle.h"
#include "velt_crypt.h"

namespace {

using velt_test::CallWithCanary;
using velt_test::FromHex;
using velt_test::MakeRng;
using velt_test::RandomText;
using velt_test::ToHex;

struct Key {
  std::string n, d;
};

Key MakeKey(int index) {
  // The largest size, index 5, has 1024 digits and a terminator, so 1100 bytes hold either text.
  std::vector<char> n(1100, 'Z'), d(1100, 'Z');
  EXPECT_EQ(RSAMakeKey(index, n.data(), d.data()), STATUS_OK);
  return {n.data(), d.data()};
}

// One call into a canary-filled buffer (encryption is randomised, so the
// two-run comparison of CallWithCanary does not apply): the status, and how
// far the output reached.
velt_test::Written CallOnce(const std::function<int(char*)>& call, std::size_t capacity) {
  // The 64 bytes past the capacity catch an overrun. The scan runs from the end, so the extent is
  // one past the last changed byte, or 0 if nothing was written. A final byte equal to the canary
  // would go unnoticed, but a text ends in a zero byte.
  std::vector<char> buf(capacity + 64, '\x5A');
  velt_test::Written w;
  w.status = call(buf.data());
  for (std::size_t i = buf.size(); i > 0 && w.extent == 0; --i) {
    if (buf[i - 1] != '\x5A') w.extent = i;
  }
  w.bytes.assign(buf.data(), w.extent);
  return w;
}

// Capacity of a message block for a modulus text of m digits.
std::size_t BlockBytes(std::size_t m) {
  // With m digits the modulus has m / 2 bytes and h is 4m / 32 = m / 8, so k - 2h - 2 becomes m /
  // 4 - 2: 6 bytes for 32 digits, 62 for 256.
  return m / 4 - 2;
}

std::string Encrypt(const std::string& text, const std::string& n) {
  const std::size_t a = BlockBytes(n.size());
  // The block count is rounded up, and the last byte is the terminator. Seven bytes under a
  // 32-digit modulus take (7 + 5) / 6 = 2 blocks, hence 65 bytes; an empty text takes the
  // terminator alone.
  const std::size_t size = (text.size() + a - 1) / a * n.size() + 1;
  const auto w =
      CallOnce([&](char* out) { return RSAEncrypt(text.c_str(), n.c_str(), out); }, size);
  EXPECT_EQ(w.status, STATUS_OK);
  EXPECT_EQ(w.extent, size) << "bytes written";
  return w.bytes.substr(0, size - 1);
}

std::string Decrypt(const std::string& cipher, const Key& key, std::size_t expected_length) {
  // A block of M digits yields at most M / 4 - 2 bytes, so a quarter of the ciphertext length plus
  // a terminator is always enough room. Decryption has no random part, so the two-run helper can
  // be used.
  const auto w = CallWithCanary(
      [&](char* out) { return RSADecrypt(cipher.c_str(), key.n.c_str(), key.d.c_str(), out); },
      cipher.size() / 4 + 1);
  EXPECT_EQ(w.status, STATUS_OK);
  EXPECT_EQ(w.extent, expected_length + 1) << "bytes written";
  return w.bytes.substr(0, expected_length);
}

bool IsUpperHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

class KeyOfEachSize : public testing::TestWithParam<int> {};

TEST_P(KeyOfEachSize, FormatOpenSSLInverseAndRoundTrip) {
  const int index = GetParam();
  // Indexes 0 to 5 give 32 to 1024 digits, that is 128 to 4096 bits.
  const std::size_t digits = std::size_t{32} << index;

  std::vector<char> n(1100, 'Z'), d(1100, 'Z');
  ASSERT_EQ(RSAMakeKey(index, n.data(), d.data()), STATUS_OK);
  const Key key{n.data(), d.data()};
  ASSERT_EQ(key.n.size(), digits);
  // The terminator sits at index `digits`, so the untouched area starts one past it.
  EXPECT_TRUE(std::all_of(n.begin() + long(digits) + 1, n.end(), [](char c) { return c == 'Z'; }));
  EXPECT_TRUE(IsUpperHex(key.n) && IsUpperHex(key.d));
  // Two factors that each have their top two bits set multiply to at least 0xC0 * 0xC0 = 0x9000 in
  // the leading bytes, so the first digit is 9 or higher. The character comparison works because
  // the letters A to F sort after the digits.
  EXPECT_GE(key.n.front(), '9');
  // The product of two odd primes is odd, and so is its last digit.
  EXPECT_TRUE(std::string("13579BDF").find(key.n.back()) != std::string::npos);
  EXPECT_EQ(key.d.size() % 2, 0u);
  EXPECT_LE(key.d.size(), digits);
  EXPECT_GT(key.d.size(), 16u);
  EXPECT_TRUE(
      std::all_of(d.begin() + long(key.d.size()) + 1, d.end(), [](char c) { return c == 'Z'; }));
  EXPECT_NE(MakeKey(index).n, key.n) << "two keys made one after the other";

  // OpenSSL's exponentiation with N and d inverts e = 65537.
  auto bn_n = velt_test::BnFromHex(key.n), bn_d = velt_test::BnFromHex(key.d);
  velt_test::Bn e(BN_new()), x(BN_new()), c(BN_new()), back(BN_new());
  BN_set_word(e.get(), 65537);
  BN_CTX* ctx = BN_CTX_new();
  for (int round = 0; round < 3; ++round) {
    // The random value may be anything below N: as N is a product of distinct primes, the
    // inversion holds even for a value that shares a factor with it.
    BN_rand_range(x.get(), bn_n.get());
    BN_mod_exp(c.get(), x.get(), e.get(), bn_n.get(), ctx);
    BN_mod_exp(back.get(), c.get(), bn_d.get(), bn_n.get(), ctx);
    EXPECT_EQ(BN_cmp(back.get(), x.get()), 0) << "round " << round;
  }
  BN_CTX_free(ctx);

  // Round trips of texts around the block boundaries and up to 1000 bytes.
  auto rng = MakeRng(600 + std::uint64_t(index));
  const std::size_t a = BlockBytes(digits);
  // For the smallest key a is 6, so the fixed lengths 1, 5, 6, 7, 13 and 1000 need 1, 1, 1, 2, 3
  // and 167 blocks.
  for (std::size_t length : {std::size_t{1}, a - 1, a, a + 1, 2 * a + 1,
                             velt_test::RandomLength(rng, 2, 999), std::size_t{1000}}) {
    const std::string text = RandomText(rng, length);
    const std::string cipher = Encrypt(text, key.n);
    EXPECT_EQ(cipher.size(), (length + a - 1) / a * digits);
    EXPECT_TRUE(IsUpperHex(cipher));
    EXPECT_EQ(Decrypt(cipher, key, length), text) << "length " << length;
  }
}

// The end of Range is exclusive, so the last index run is 5.
INSTANTIATE_TEST_SUITE_P(RSA, KeyOfEachSize, testing::Range(0, 6));

TEST(RSAMakeKey, SizeIndexOutOfRangeWritesNothing) {
  // 6 is the first index past the valid ones. The two extremes would make a shift by the index
  // undefined if it came before the range check.
  for (int index : {-1, 6, INT32_MIN, INT32_MAX}) {
    std::vector<char> n(64, 'Z'), d(64, 'Z');
    EXPECT_EQ(RSAMakeKey(index, n.data(), d.data()), STATUS_BAD_SIZE) << index;
    EXPECT_EQ(std::string(n.begin(), n.end()), std::string(64, 'Z'));
    EXPECT_EQ(std::string(d.begin(), d.end()), std::string(64, 'Z'));
  }
}

// At 1024 bits the blocks are RSAES-OAEP with SHA-256, MGF1-SHA-256 and an
// empty label, so OpenSSL reads ours and we read OpenSSL's.
TEST(RSAText, InteroperatesWithOpenSSLOaepAt1024Bits) {
  const Key key = MakeKey(3);
  velt_test::Pkey pkey = velt_test::PkeyFromKey(key.n, key.d);
  ASSERT_NE(pkey, nullptr);
  auto rng = MakeRng(601);

  // Ours to OpenSSL's, block by block: 62 bytes a block.
  const std::string text = RandomText(rng, 62 * 3 + 17);
  const std::string cipher = Encrypt(text, key.n);
  ASSERT_EQ(cipher.size(), 4 * 256u);
  for (std::size_t j = 0; j < 4; ++j) {
    const auto plain = velt_test::OaepDecrypt(pkey.get(), FromHex(cipher.substr(256 * j, 256)));
    ASSERT_TRUE(plain.has_value()) << "block " << j;
    EXPECT_EQ(*plain, text.substr(62 * j, 62)) << "block " << j;
  }

  // OpenSSL's to ours, one text per block and all blocks as one text.
  std::string all_cipher, all_text;
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{62}}) {
    const std::string part = RandomText(rng, length);
    const auto block = velt_test::OaepEncrypt(pkey.get(), part);
    ASSERT_EQ(block.size(), 128u);
    const std::string hex = ToHex(block.data(), block.size());
    EXPECT_EQ(Decrypt(hex, key, length), part);
    // The joined ciphertext holds blocks of 0, 1, 31 and 62 message bytes. Decryption must
    // therefore append each message right after the one before, 94 bytes in all, and may not
    // assume that blocks ahead of the last are full.
    all_cipher += hex;
    all_text += part;
  }
  EXPECT_EQ(Decrypt(all_cipher, key, all_text.size()), all_text);
}

TEST(RSAText, BlockCounts) {
  const Key small = MakeKey(0), medium = MakeKey(3);
  struct Case {
    // The case refers to a key instead of copying it, so both keys must outlive the table.
    const Key& key;
    std::size_t length, blocks;
  };
  // The small key takes 6 bytes a block and the medium one 62, so each is tried at a full block
  // and one byte beyond. Length 0 gives no block at all.
  const Case cases[] = {{small, 0, 0},  {small, 6, 1},   {small, 7, 2},   {small, 12, 2},
                        {small, 13, 3}, {medium, 62, 1}, {medium, 63, 2}, {medium, 0, 0}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'q');
    const std::string cipher = Encrypt(text, c.key.n);
    EXPECT_EQ(cipher.size(), c.blocks * c.key.n.size()) << c.length;
    if (c.blocks > 0) {
      EXPECT_EQ(Decrypt(cipher, c.key, c.length), text);
    }
  }
}

TEST(RSAText, EncryptionsOfOneTextDifferAndBothDecrypt) {
  const Key key = MakeKey(0);
  const std::string text = "the same text, encrypted twice";
  const std::string first = Encrypt(text, key.n), second = Encrypt(text, key.n);
  EXPECT_NE(first, second);
  // Every block differs, not only the first.
  for (std::size_t j = 0; j < first.size(); j += 32) {
    // A block of this key is 32 digits, and the 30-byte text fills five of them. A seed drawn once
    // per call and reused for later blocks would still have to differ between the two calls.
    EXPECT_NE(first.substr(j, 32), second.substr(j, 32)) << "block " << j / 32;
  }
  EXPECT_EQ(Decrypt(first, key, text.size()), text);
  EXPECT_EQ(Decrypt(second, key, text.size()), text);
}

TEST(RSAText, LowercaseCiphertextDecrypts) {
  const Key key = MakeKey(1);
  const std::string text = "case does not matter in hexadecimal input";
  std::string cipher = Encrypt(text, key.n);
  std::transform(cipher.begin(), cipher.end(), cipher.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  ASSERT_NE(cipher, Encrypt(text, key.n));
  EXPECT_EQ(Decrypt(cipher, key, text.size()), text);
}

TEST(RSAText, OutputMayBeTheMemoryOfAnInput) {
  const Key key = MakeKey(0);
  const std::string text = "written over its own plaintext";
  std::vector<char> buffer(400, '\0');
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  // The output outgrows the input: 30 characters become 160 digits, and the first block of 32
  // digits already covers the whole plaintext and its terminator. The text must therefore be read
  // in full before anything is written.
  ASSERT_EQ(RSAEncrypt(buffer.data(), key.n.c_str(), buffer.data()), STATUS_OK);
  ASSERT_EQ(std::strlen(buffer.data()), 5 * 32u);
  // Here the plaintext lands on the ciphertext it is decrypted from.
  ASSERT_EQ(RSADecrypt(buffer.data(), key.n.c_str(), key.d.c_str(), buffer.data()), STATUS_OK);
  EXPECT_EQ(std::string(buffer.data()), text);
}

// A 128-bit modulus text assembled from 28-bit pieces, least significant
// first, above a given top.
std::string EvenModulus(const std::string& top_hex, const std::vector<std::uint32_t>& pieces) {
  // The pieces are added from the last to the first, since each shift pushes the earlier ones up.
  // A piece must stay below 2^28 to fill just the bits the shift has cleared. A top of 44 bits and
  // three pieces give 44 + 84 = 128 bits. The result is even only if the first piece is.
  auto n = velt_test::BnFromHex(top_hex);
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    BN_lshift(n.get(), n.get(), 28);
    BN_add_word(n.get(), *it);
  }
  std::string hex = velt_test::BnToHex(n.get());
  return std::string(32 - std::min<std::size_t>(32, hex.size()), '0') + hex;
}

TEST(RSAText, StatusTable) {
  // Moduli of this size are all 32 uppercase digits, so comparing the texts, as the loop below
  // does, orders them by value.
  const Key key = MakeKey(0);
  // A second key whose modulus is the larger, so that the first key's blocks
  // lie below it.
  Key other = MakeKey(0);
  while (other.n <= key.n) other = MakeKey(0);
  const std::string one = std::string(31, '0') + "1";           // the block 1, below any modulus
  const std::string cipher = Encrypt("fourteen bytes", key.n);  // three blocks
  std::string above = cipher;
  // The second of three blocks is replaced, so the first still decrypts. The call must
  // nevertheless fail as a whole and leave the output untouched, which rules out writing block by
  // block.
  above.replace(32, 32, std::string(32, 'F'));
  std::string equal = cipher;
  // A block equal to N is expected to give STATUS_INVALID_VALUE, not STATUS_OUT_OF_RANGE: the
  // range error is for values strictly above the modulus.
  equal.replace(0, 32, key.n);
  // The text keeps its 32 digits, so the length check passes and the value itself has to be
  // judged.
  const std::string lead_zero = "00" + key.n.substr(2);

  enum Op { kEncrypt, kDecrypt };
  struct Case {
    const char* name;
    Op op;
    // `d` stays empty in the encryption cases, which never pass it on.
    std::string text, n, d;
    int status;
  };
  // In the decryption cases with a bad modulus length the ciphertext is cut to whole blocks of
  // that length, such as 62 = 2 * 31 or 66 = 2 * 33, so the modulus is the sole fault. Among the
  // even moduli, 128 bits span five 28-bit pieces: with two of them all ones encryption is
  // expected to work, with one it is refused.
  const Case cases[] = {
      // Text lengths.
      {"modulus of 31 digits", kEncrypt, "abc", key.n.substr(1), "", STATUS_BAD_LENGTH},
      {"modulus of 33 digits", kEncrypt, "abc", key.n + "1", "", STATUS_BAD_LENGTH},
      {"modulus of 48 digits", kEncrypt, "abc", key.n + key.n.substr(16), "", STATUS_BAD_LENGTH},
      {"modulus of 1056 digits", kEncrypt, "abc", std::string(1056, '9'), "", STATUS_BAD_LENGTH},
      {"modulus of 31 digits", kDecrypt, cipher.substr(0, 62), key.n.substr(1), key.d,
       STATUS_BAD_LENGTH},
      {"modulus of 33 digits", kDecrypt, cipher.substr(0, 66), key.n + "1", key.d,
       STATUS_BAD_LENGTH},
      {"modulus of 48 digits", kDecrypt, cipher.substr(0, 96), key.n + key.n.substr(16), key.d,
       STATUS_BAD_LENGTH},
      {"modulus of 1056 digits", kDecrypt, std::string(1056, '1'), std::string(1056, '9'), key.d,
       STATUS_BAD_LENGTH},
      // The empty ciphertext decrypts, but its key's lengths are checked all the same.
      {"empty ciphertext", kDecrypt, "", key.n, key.d, STATUS_OK},
      {"empty ciphertext, modulus of 48 digits", kDecrypt, "", key.n + key.n.substr(16), key.d,
       STATUS_BAD_LENGTH},
      {"empty ciphertext, odd private exponent", kDecrypt, "", key.n, key.d + "1",
       STATUS_BAD_LENGTH},
      {"empty ciphertext, empty private exponent", kDecrypt, "", key.n, "", STATUS_BAD_LENGTH},
      {"ciphertext not whole blocks", kDecrypt, cipher.substr(0, 48), key.n, key.d,
       STATUS_BAD_LENGTH},
      {"ciphertext below 32 digits", kDecrypt, cipher.substr(0, 30), key.n, key.d,
       STATUS_BAD_LENGTH},
      {"odd private exponent", kDecrypt, cipher, key.n, key.d + "1", STATUS_BAD_LENGTH},
      {"empty private exponent", kDecrypt, cipher, key.n, "", STATUS_BAD_LENGTH},
      {"one-digit private exponent", kDecrypt, cipher, key.n, "1", STATUS_BAD_LENGTH},
      // Values.
      {"wrong private exponent", kDecrypt, cipher, key.n, other.d, STATUS_INVALID_VALUE},
      {"wrong modulus", kDecrypt, cipher, other.n, key.d, STATUS_INVALID_VALUE},
      {"block above the modulus", kDecrypt, above, key.n, key.d, STATUS_OUT_OF_RANGE},
      {"block equal to the modulus", kDecrypt, equal, key.n, key.d, STATUS_INVALID_VALUE},
      {"modulus with a zero leading byte", kDecrypt, one, lead_zero, key.d, STATUS_INVALID_VALUE},
      // A modulus value of fewer than M/2 bytes is refused before encrypting.
      {"modulus with a zero leading byte", kEncrypt, "abc", lead_zero, "", STATUS_INVALID_VALUE},
      {"modulus with a zero leading byte, empty text", kEncrypt, "", lead_zero, "",
       STATUS_INVALID_VALUE},
      {"zero modulus", kEncrypt, "abc", std::string(32, '0'), "", STATUS_INVALID_VALUE},
      // Even moduli: the three forms the exponentiation takes, and others.
      {"even, bits from 28 up all ones", kEncrypt, "abcdef",
       EvenModulus("FFFFFFFFFFFFFFFFFFFFFFFFF", {2}), "", STATUS_OK},
      {"even, half the 28-bit pieces all ones", kEncrypt, "abcdef",
       EvenModulus("80000000001", {0x1234566, 0xFFFFFFF, 0xFFFFFFF}), "", STATUS_OK},
      {"even, one 28-bit piece of five all ones", kEncrypt, "abcdef",
       EvenModulus("80000000001", {0x1234566, 0xFFFFFFF, 0xFFFFFFE}), "", STATUS_INVALID_VALUE},
      {"even, top bit alone", kEncrypt, "abc", "8" + std::string(31, '0'), "",
       STATUS_INVALID_VALUE},
      {"even, the key's modulus plus one", kEncrypt, "abc",
       velt_test::BnToHex([&] {
         // N is odd, so N + 1 is even and still has 32 digits. The returned number lives until the
         // end of the full expression, long enough for BnToHex to read it.
         auto n = velt_test::BnFromHex(key.n);
         BN_add_word(n.get(), 1);
         return n;
       }()
                              .get()),
       "", STATUS_INVALID_VALUE},
      {"even modulus", kDecrypt, one, "8" + std::string(31, '0'), key.d, STATUS_INVALID_VALUE},
      {"block above an even modulus", kDecrypt, std::string(32, 'F'), "8" + std::string(31, '0'),
       key.d, STATUS_OUT_OF_RANGE},
      // The empty text needs no block, whatever the modulus.
      {"empty text, even modulus", kEncrypt, "", "8" + std::string(31, '0'), "", STATUS_OK},
  };
  for (const auto& c : cases) {
    const auto w = CallOnce(
        [&](char* out) {
          return c.op == kEncrypt ? RSAEncrypt(c.text.c_str(), c.n.c_str(), out)
                                  : RSADecrypt(c.text.c_str(), c.n.c_str(), c.d.c_str(), out);
        },
        2000);
    EXPECT_EQ(w.status, c.status) << (c.op == kEncrypt ? "encrypt: " : "decrypt: ") << c.name;
    // A failed call may not write even a terminator. For the successful cases the status alone is
    // checked.
    if (c.status != STATUS_OK) {
      EXPECT_EQ(w.extent, 0u) << c.name << ": buffer touched";
    }
  }
}

TEST(RSAText, ConcurrentCallsAgree) {
  const Key key = MakeKey(1);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread has its own generator, buffers and failure slot and merely reads the shared key,
    // so the test itself needs no lock.
    threads.emplace_back([&, t] {
      auto rng = MakeRng(700 + std::uint64_t(t));
      for (int round = 0; round < 20; ++round) {
        const std::string text = RandomText(rng, velt_test::RandomLength(rng, 1, 100));
        std::vector<char> c(2000), p(600);
        // The order of the conditions matters: the ciphertext is read only after encryption has
        // succeeded, and the plaintext only after decryption has. 100 bytes need 8 blocks of 64
        // digits, well inside the 2000 bytes.
        if (RSAEncrypt(text.c_str(), key.n.c_str(), c.data()) != STATUS_OK ||
            RSADecrypt(c.data(), key.n.c_str(), key.d.c_str(), p.data()) != STATUS_OK ||
            text != p.data()) {
          ++failures[std::size_t(t)];
        }
      }
    });
  }
  // The counters may be read only once all threads have been joined.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
