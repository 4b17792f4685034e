// The block ciphers' text functions run every set of blocks that share a key
// under one schedule. Here they meet the straightforward form of their
// scheme, a fresh schedule for every block, on texts and keys whose lengths
// sit at the block, key-end and 128-byte-period boundaries, small enough for
// the stack and large enough for the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "cipher/blowfish.h"
#include "helpers/test_util.h"
#include "reference/des_reference.h"
#include "reference/primitives.h"
#include "text/block_text.h"
#include "text/cipher_text.h"

namespace velt {
namespace {

using velt_test::ToHex;

// One text and key laid out for block by block work. The stretched key is at least as long as the
// padded text, so the block at byte offset i finds its key at the same offset in stretched.
struct Scheme {
  std::vector<std::uint8_t> padded;
  std::vector<std::uint8_t> stretched;  // W bytes and the NUL
  std::size_t working = 0;
};

Scheme MakeScheme(const std::string& text, const std::string& key, std::size_t block) {
  Scheme s;
  std::size_t padded = 0, key_rounded = 0;
  PaddedLength(text.size(), block, padded);
  PaddedLength(key.size(), block, key_rounded);
  // The longer of the two rounded lengths wins. A padded text of 24 bytes and a rounded key of 80
  // give 80, so the key's tail still counts although only three blocks are encrypted.
  s.working = std::max(padded, key_rounded);
  s.padded.resize(padded);
  s.stretched.resize(s.working + 1);
  PadPlainText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), s.padded.data(),
               padded);
  StretchKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), s.stretched.data(),
             s.working);
  return s;
}

std::string ReferenceDES(const std::string& text, const std::string& key) {
  const Scheme s = MakeScheme(text, key, 8);
  std::string hex;
  for (std::size_t i = 0; i < s.padded.size(); i += 8) {
    des_reference::DESBitSchedule schedule;
    // The key window moves with the block: block 0 takes stretched bytes 0 to 7, block 1 takes 8
    // to 15. A full window exists for each block because working is never below the padded length.
    des_reference::DESExpandKey(s.stretched.data() + i, schedule);
    char out[16];
    des_reference::DESEncryptBlock(s.padded.data() + i, schedule, out);
    // The block call fills exactly 16 hexadecimal characters and out has no room for a NUL, so the
    // length must be given.
    hex.append(out, 16);
  }
  return hex;
}

std::string ReferenceBlowFish(const std::string& text, const std::string& key) {
  const Scheme s = MakeScheme(text, key, 8);
  std::string hex;
  for (std::size_t i = 0; i < s.padded.size(); i += 8) {
    BlowFishKeySchedule schedule;
    // Passes all the key that remains, not just one block of it. With working at 80, the blocks at
    // offsets 0, 8 and 16 are given 80, 72 and 64 bytes, so near the end the length alone can make
    // schedules differ.
    BlowFishExpandKey(s.stretched.data() + i, s.working - i, schedule);
    std::uint8_t out[8];
    BlowFishEncryptBlock(s.padded.data() + i, schedule, out);
    hex += ToHex(out, 8);
  }
  return hex;
}

using TextFunction = CryptStatus (*)(Text, Text, char*);

// Inputs pass as NUL-terminated strings, so they must hold no NUL themselves. The nonzero fill
// means the terminator has to come from the function under test. The status check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
std::string Call(TextFunction f, const std::string& in, const std::string& key,
                 std::size_t capacity) {
  std::vector<char> out(capacity + 1, '\x5A');
  EXPECT_EQ(f(TextOf(in.c_str()), TextOf(key.c_str()), out.data()), STATUS_OK);
  return std::string(out.data());
}

// Lengths at the boundaries that change how blocks share keys.
const std::size_t kTextLengths[] = {0,   1,   15,  16,   17,   72,   127,
                                    128, 129, 300, 1030, 2100, 4200, 9000};
const std::size_t kKeyLengths[] = {0, 1, 8, 15, 16, 17, 72, 73, 128, 129, 300, 5000};

TEST(KeyRuns, EveryBlockOnceAndEveryRunUnderOneKey) {
  auto rng = velt_test::MakeRng(60);
  for (int n = 0; n < 400; ++n) {
    const std::size_t block = n % 2 == 0 ? 16 : 8;
    const std::size_t count = velt_test::RandomLength(rng, 1, 120);
    const std::size_t key_length = velt_test::RandomLength(rng, 0, 400);
    const std::size_t working = std::max(count * block, key_length + block);
    // Blowfish's rule: shared only while the 72 bytes read lie before W.
    const bool cut = n % 4 == 1;
    // Block i qualifies while i * block + 72 <= working. With working 136 and block 8 that is (136
    // - 72) / 8 + 1 = 9, blocks 0 to 8, the last one reading bytes 64 to 135. Below 72 the
    // subtraction would wrap, hence the zero. A long key can push the result past count.
    const std::size_t shared_end = cut ? (working >= 72 ? (working - 72) / block + 1 : 0) : count;
    const std::string key = velt_test::RandomText(rng, key_length);
    const auto* key_bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    // Rebuilds the key bytes block i depends on. The vectors compare by length too, so a window
    // cut short at the end never equals a full one.
    auto window = [&](std::size_t i) {
      const std::size_t length = cut ? std::min<std::size_t>(working - i * block, 72) : block;
      std::vector<std::uint8_t> bytes(length);
      StretchedBytes(key_bytes, key_length, i * block, length, bytes.data());
      return bytes;
    };
    std::vector<int> seen(count, 0);
    ForEachKeyRun(BlockKeyRuns(count, block, key_length, shared_end),
                  [&](std::size_t first, std::size_t step, std::size_t runs) {
                    for (std::size_t k = 0; k < runs; ++k) {
                      // A run is an arithmetic sequence: first 3, step 8 and runs 3 name blocks 3,
                      // 11 and 19.
                      const std::size_t i = first + k * step;
                      // Must precede the count below, which would otherwise write outside seen.
                      ASSERT_LT(i, count);
                      ++seen[i];
                      ASSERT_EQ(window(i), window(first)) << n << " block " << i;
                    }
                  });
    // Zero here means a block no run covered, two or more a block that would be encrypted
    // repeatedly.
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << n << " block " << i;
  }
}

TEST(SharedSchedules, DESTextMatchesTheBitPerByteReferencePerBlock) {
  auto rng = velt_test::MakeRng(62);
  for (std::size_t n : kTextLengths) {
    for (std::size_t k : kKeyLengths) {
      const std::string text = velt_test::RandomText(rng, n);
      const std::string key = velt_test::RandomText(rng, k);
      const std::string expected = ReferenceDES(text, key);
      ASSERT_EQ(Call(DESEncryptText, text, key, expected.size()), expected) << n << " " << k;
      // Two digits make one byte, hence half the capacity. Call stops at the first NUL, so what
      // follows the text is not compared.
      ASSERT_EQ(Call(DESDecryptText, expected, key, expected.size() / 2), text) << n << " " << k;
    }
  }
}

TEST(SharedSchedules, BlowFishTextMatchesAFreshSchedulePerBlock) {
  auto rng = velt_test::MakeRng(63);
  for (std::size_t n : {0u, 1u, 8u, 9u, 64u, 72u, 73u, 136u, 200u, 700u, 4200u}) {
    for (std::size_t k : {0u, 1u, 8u, 9u, 63u, 64u, 72u, 73u, 130u, 300u}) {
      const std::string text = velt_test::RandomText(rng, n);
      const std::string key = velt_test::RandomText(rng, k);
      const std::string expected = ReferenceBlowFish(text, key);
      ASSERT_EQ(Call(BlowFishEncryptText, text, key, expected.size()), expected) << n << " " << k;
      // Decryption writes every byte, the padding included.
      std::vector<char> out(expected.size() / 2 + 1, '\x5A');
      // Called directly because Call would cut the result at its first NUL, and the terminator's
      // position is checked here as well.
      ASSERT_EQ(BlowFishDecryptText(TextOf(expected.c_str()), TextOf(key.c_str()), out.data()),
                STATUS_OK);
      // Keeps the first n bytes, two digits each, and leaves the padding's values unchecked. For n
      // = 0 both sides are empty.
      ASSERT_EQ(ToHex(out.data(), out.size() - 1).substr(0, 2 * n), ToHex(text)) << n << " " << k;
      ASSERT_EQ(out.back(), '\0');
    }
  }
}

}  // namespace
}  // namespace velt
