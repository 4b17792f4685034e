// Memory exhaustion at every allocation point of every exported function:
// the one allocation table of the suite, a row per function and case.
//
// For each case the sweep fails the 1st, 2nd, 3rd, ... allocation of the call
// (the library's own and LibTomMath's alike) until a run sees no failure.
// Every failed run must return STATUS_NO_MEMORY, leave both output buffers as
// they were, leak nothing and leave no unwiped block behind; the final run
// must give the normal result. A row says whether its call must take memory
// from the heap (a text or key past the stack's share: the sweep must then
// find at least one allocation point, or it tests nothing) or must take none
// (small texts, refused inputs, the digests, which stream). Each case writes one row of the sweep
// table (function, path, allocation points, failures tried, verdict) to the sweep directory of the
// build, which scripts/test.sh prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helpers/alloc_hook.h"
#include "helpers/test_util.h"
#include "robustness/rsa_fixture_keys.h"
#include "velt_crypt.h"

namespace {

using velt_test::AllocReport;
using velt_test::ArmAllocator;
using velt_test::DisarmAllocator;

using Call = std::function<int(char* out, char* out2)>;
// Checks a successful result whose bytes differ from call to call (they
// depend on the clock); null when the result is the same every time.
using Verify = std::function<void(const char* out, const char* out2)>;

struct Prepared {
  Call call;
  Verify verify;
};

// What a row's call must take from the heap.
enum class Heap { kAny, kSome, kNone };

struct SweepCase {
  const char* function;
  const char* path;
  std::size_t capacity;               // the most either buffer may receive
  std::function<Prepared()> prepare;  // builds the inputs, unarmed
  Heap heap = Heap::kAny;
};

constexpr char kCanary = '\x5A';
// Every failure point up to here is tried; beyond it about kSpread points
// spread evenly over the rest (key generation makes thousands of them).
constexpr std::size_t kDense = 400;
constexpr std::size_t kSpread = 200;

struct Buffers {
  explicit Buffers(std::size_t capacity) : a(capacity + 16, kCanary), b(capacity + 16, kCanary) {}
  std::vector<char> a, b;
  bool operator==(const Buffers& o) const { return a == o.a && b == o.b; }
};

std::string Name(const SweepCase& c) {
  return std::string(c.function) + " (" + c.path + ")";
}

void ExpectClean(const AllocReport& r, const std::string& where) {
  EXPECT_EQ(r.leaked, 0u) << where << ": blocks not released";
  EXPECT_EQ(r.unwiped, 0u) << where << ": blocks released unwiped";
  EXPECT_EQ(r.regrown, 0u) << where << ": blocks grown by realloc left their bytes behind";
}

void WriteRow(const SweepCase& c, std::size_t points, std::size_t tried, bool clean) {
  char row[256];
  std::snprintf(row, sizeof row, "%-16s %-34s %8zu %8zu   %s\n", c.function, c.path, points, tried,
                clean ? "all clean" : "FAULTS");
  std::fputs(row, stdout);
  std::error_code ec;
  std::filesystem::create_directories(VELT_SWEEP_DIR, ec);
  std::string file = std::string(VELT_SWEEP_DIR) + "/" + c.function + "-" + c.path + ".row";
  for (auto& ch : file) {
    if (ch == ' ') ch = '_';
  }
  std::ofstream(file) << row;
}

// The C library loads its time-zone data on the first conversion of a clock
// reading (the random generator reads the clock) and keeps it for the
// process: done here, so that it is not taken for the call's own memory.
void WarmUpCLibrary() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  gmtime_r(&now, &fields);
}

void RunSweep(const SweepCase& c) {
  WarmUpCLibrary();
  const Prepared p = c.prepare();
  const Buffers untouched(c.capacity);

  // The normal run, watched but never failed: it fixes the expected status
  // and result and the number of allocation points.
  Buffers expected(c.capacity);
  ArmAllocator(0);
  const int normal = p.call(expected.a.data(), expected.b.data());
  const AllocReport base = DisarmAllocator();
  ExpectClean(base, Name(c) + " normal run");
  if (c.heap == Heap::kSome) {
    EXPECT_GE(base.allocations, 1u) << Name(c) << ": past the stack's share, yet no allocation";
  } else if (c.heap == Heap::kNone) {
    EXPECT_EQ(base.allocations, 0u) << Name(c) << ": took memory from the heap";
  }
  if (normal != STATUS_OK) {
    EXPECT_EQ(expected, untouched) << Name(c) << ": a failed call wrote its output";
  } else if (p.verify) {
    p.verify(expected.a.data(), expected.b.data());
  }

  const std::size_t stride =
      base.allocations > kDense ? (base.allocations - kDense + kSpread - 1) / kSpread : 1;
  std::size_t tried = 0;
  for (std::size_t n = 1;; n += n < kDense ? 1 : stride) {
    const std::string where = Name(c) + " failing allocation " + std::to_string(n);
    Buffers out(c.capacity);
    ArmAllocator(n);
    const int status = p.call(out.a.data(), out.b.data());
    const AllocReport r = DisarmAllocator();
    ExpectClean(r, where);
    if (r.failed == 0) {
      EXPECT_EQ(status, normal) << Name(c) << ": run without failure";
      if (normal == STATUS_OK && p.verify) {
        p.verify(out.a.data(), out.b.data());
      } else {
        EXPECT_EQ(out, expected) << Name(c) << ": run without failure";
      }
      break;
    }
    ++tried;
    EXPECT_EQ(status, STATUS_NO_MEMORY) << where;
    EXPECT_EQ(out, untouched) << where << ": output written";
    if (::testing::Test::HasFailure()) break;  // one report per fault is enough
  }
  WriteRow(c, base.allocations, tried, !::testing::Test::HasFailure());
}

std::string Cipher(CryptStatus (*encrypt)(const char*, const char*, char*), const std::string& text,
                   const std::string& key) {
  std::vector<char> out(2 * text.size() + 64);
  EXPECT_EQ(encrypt(text.c_str(), key.c_str(), out.data()), STATUS_OK);
  return out.data();
}

constexpr std::size_t kPastTheStack = 5000;  // above the 4 KiB that a call keeps on its stack

// A block-cipher pair: encryption of the empty text and of a text of several
// blocks under a key longer than it, decryption of the latter, and the
// refused length (no allocation at all); small texts, which take nothing from
// the heap; and texts and keys past the stack's share both ways, which take
// their working memory from the heap.
void AddBlockCipher(std::vector<SweepCase>& cases, const char* enc_name, const char* dec_name,
                    CryptStatus (*encrypt)(const char*, const char*, char*),
                    CryptStatus (*decrypt)(const char*, const char*, char*)) {
  static const std::string kText = "a text of several blocks, with bytes \xC3\xA9\xFF above 0x7F";
  static const std::string kKey(70, 'k');
  const auto both_ways = [&](const char* path, std::string text, std::string key, Heap heap) {
    const std::size_t capacity = 2 * (text.size() + 16) + 1;
    cases.push_back({enc_name, path, capacity,
                     [=] {
                       return Prepared{
                           [=](char* o, char*) { return encrypt(text.c_str(), key.c_str(), o); },
                           {}};
                     },
                     heap});
    cases.push_back({dec_name, path, capacity,
                     [=] {
                       auto hex = std::make_shared<std::string>(Cipher(encrypt, text, key));
                       return Prepared{
                           [=](char* o, char*) { return decrypt(hex->c_str(), key.c_str(), o); },
                           {}};
                     },
                     heap});
  };
  cases.push_back({enc_name, "empty text, empty key", 64,
                   [=] {
                     return Prepared{[=](char* o, char*) { return encrypt("", "", o); }, {}};
                   },
                   Heap::kNone});
  both_ways("several blocks, long key", kText, kKey, Heap::kAny);
  both_ways("more than one block, key 'key'", "a text of some length, more than one block", "key",
            Heap::kNone);
  auto rng = velt_test::MakeRng(71);
  for (const std::size_t n : {16u, 1000u}) {
    both_ways(n == 16 ? "16 bytes, 20-byte key" : "1000 bytes, 20-byte key",
              velt_test::RandomText(rng, n), velt_test::RandomText(rng, 20), Heap::kNone);
  }
  both_ways("text past the stack, 20-byte key", velt_test::RandomText(rng, kPastTheStack),
            velt_test::RandomText(rng, 20), Heap::kSome);
  both_ways("text and key past the stack", velt_test::RandomText(rng, kPastTheStack),
            velt_test::RandomText(rng, 9000), Heap::kSome);
  cases.push_back(
      {dec_name, "refused length", 64,
       [=] {
         return Prepared{[=](char* o, char*) { return decrypt("0123456789", "k", o); }, {}};
       },
       Heap::kNone});
}

// A call of one text argument and one output that always gives the same
// result.
SweepCase Simple(const char* function, const char* path, std::size_t capacity,
                 CryptStatus (*f)(const char*, char*), std::string text, Heap heap = Heap::kAny) {
  return {function, path, capacity,
          [=] {
            return Prepared{[=](char* o, char*) { return f(text.c_str(), o); }, {}};
          },
          heap};
}

// Base64 texts: short ones, refusals (which take nothing from the heap), and
// texts past the stack's share both ways.
void AddBase64(std::vector<SweepCase>& c) {
  c.push_back(Simple("Base64Encode", "text of 3n+2 bytes", 64, Base64Encode, "\xC4\xE3 any text"));
  c.push_back(Simple("Base64Encode", "text of 3n+1 bytes", 64, Base64Encode,
                     "any carnal pleasure, and then some"));
  c.push_back(Simple("Base64Encode", "refused empty text", 16, Base64Encode, "", Heap::kNone));
  c.push_back(Simple("Base64Decode", "one '=' at the end", 64, Base64Decode, "QUJDREVGR0g="));
  c.push_back(Simple("Base64Decode", "two '=' at the end", 64, Base64Decode, "YW55IGNhcm5hbA=="));
  c.push_back(Simple("Base64Decode", "zero bytes decoded", 16, Base64Decode, "AAAA"));
  struct Refusal {
    const char* path;
    const char* text;
  };
  for (const Refusal r :
       {Refusal{"refused character", "QU D"}, Refusal{"refused length", "QUJ"},
        Refusal{"refused length 5", "QUJDR"}, Refusal{"'=' inside", "QQ=A"},
        Refusal{"space between groups", "QUJD QUJ"}, Refusal{"group after '=='", "QQ==QUJD"}}) {
    c.push_back(Simple("Base64Decode", r.path, 16, Base64Decode, r.text, Heap::kNone));
  }
  auto rng = velt_test::MakeRng(72);
  const std::string text = velt_test::RandomText(rng, kPastTheStack);
  std::vector<char> encoded(4 * (text.size() / 3 + 1) + 1);
  EXPECT_EQ(Base64Encode(text.c_str(), encoded.data()), STATUS_OK);
  c.push_back(Simple("Base64Encode", "text past the stack", encoded.size(), Base64Encode, text,
                     Heap::kSome));
  c.push_back(Simple("Base64Decode", "text past the stack", text.size() + 1, Base64Decode,
                     encoded.data(), Heap::kSome));
}

// The digests stream the text through a block of their own: no length takes
// memory from the heap.
void AddDigests(std::vector<SweepCase>& c) {
  const std::string long_text(2 * kPastTheStack, 'l');
  c.push_back(Simple("MD5Encrypt", "empty text", 33, MD5Encrypt, "", Heap::kNone));
  c.push_back(Simple("MD5Encrypt", "text of two blocks", 33, MD5Encrypt, std::string(100, 'm'),
                     Heap::kNone));
  c.push_back(
      Simple("MD5Encrypt", "300 bytes", 33, MD5Encrypt, std::string(300, 'q'), Heap::kNone));
  c.push_back(Simple("MD5Encrypt", "text past the stack", 33, MD5Encrypt, long_text, Heap::kNone));
  c.push_back(Simple("SHAEncrypt", "empty text", 129, SHAEncrypt, "", Heap::kNone));
  c.push_back(Simple("SHAEncrypt", "text of two blocks", 129, SHAEncrypt, std::string(200, 's'),
                     Heap::kNone));
  c.push_back(
      Simple("SHAEncrypt", "300 bytes", 129, SHAEncrypt, std::string(300, 'q'), Heap::kNone));
  c.push_back(Simple("SHAEncrypt", "text past the stack", 129, SHAEncrypt, long_text, Heap::kNone));
}

using velt_test::FixtureKey;

// A well-formed key pair: a modulus text of 32 * 2^index uppercase digits,
// the first 9 or above; an even number of exponent digits, no more than the
// modulus has; and, for the smaller sizes, a pair that decrypts what it
// encrypts.
void VerifyKey(int index, const char* modulus, const char* exponent) {
  const std::string n = modulus, d = exponent;
  ASSERT_EQ(n.size(), std::size_t{32} << index);
  EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_GE(std::stoi(n.substr(0, 1), nullptr, 16), 9);
  EXPECT_EQ(d.size() % 2, 0u);
  EXPECT_LE(d.size(), n.size());
  EXPECT_EQ(d.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  if (index <= 3) {
    std::vector<char> cipher(2 * n.size() + 1), plain(n.size());  // two blocks at most
    ASSERT_EQ(RSAEncrypt("key check", modulus, cipher.data()), STATUS_OK);
    ASSERT_EQ(RSADecrypt(cipher.data(), modulus, exponent, plain.data()), STATUS_OK);
    EXPECT_STREQ(plain.data(), "key check");
  }
}

// ceil(L / (M/4 - 2)) blocks of M digits, and the NUL.
std::size_t RSACipherSize(std::size_t length, const FixtureKey& key) {
  const std::size_t m = std::strlen(key.modulus), a = m / 4 - 2;
  return (length + a - 1) / a * m + 1;
}

std::string RSACipher(const std::string& text, const FixtureKey& key) {
  std::vector<char> out(RSACipherSize(text.size(), key));
  EXPECT_EQ(RSAEncrypt(text.c_str(), key.modulus, out.data()), STATUS_OK);
  return out.data();
}

// RSA: key generation at every size; encryption and decryption of several
// blocks under a small and a 1024-bit key (the encryption's result changes
// from call to call, so it is checked by decrypting it); and every refusal
// that comes after allocation has begun.
void AddRSA(std::vector<SweepCase>& c) {
  static const char* const kSizes[] = {"key size 0", "key size 1", "key size 2",
                                       "key size 3", "key size 4", "key size 5"};
  for (int index = 0; index <= 5; ++index) {
    c.push_back({"RSAMakeKey", kSizes[index], std::size_t{32} << index, [=] {
                   return Prepared{[=](char* o, char* o2) { return RSAMakeKey(index, o, o2); },
                                   [=](const char* o, const char* o2) { VerifyKey(index, o, o2); }};
                 }});
  }
  c.push_back({"RSAMakeKey", "refused size", 16, [] {
                 return Prepared{[](char* o, char* o2) { return RSAMakeKey(6, o, o2); }, {}};
               }});

  static const std::string kText = "a text of more than one block under either key, 0123456789";
  struct Sized {
    const FixtureKey* key;
    const char* path;
  };
  for (const Sized s : {Sized{&velt_test::kKey128, "128-bit key, 10 blocks"},
                        Sized{&velt_test::kKey1024, "1024-bit key, 2 blocks"}}) {
    const FixtureKey* key = s.key;
    c.push_back({"RSAEncrypt", s.path, RSACipherSize(kText.size(), *key), [=] {
                   return Prepared{
                       [=](char* o, char*) { return RSAEncrypt(kText.c_str(), key->modulus, o); },
                       [=](const char* o, const char*) {
                         std::vector<char> plain(kText.size() + 64);
                         ASSERT_EQ(RSADecrypt(o, key->modulus, key->exponent, plain.data()),
                                   STATUS_OK);
                         EXPECT_EQ(std::string(plain.data()), kText);
                       }};
                 }});
    c.push_back({"RSADecrypt", s.path, kText.size() + 64, [=] {
                   auto hex = std::make_shared<std::string>(RSACipher(kText, *key));
                   return Prepared{[=](char* o, char*) {
                                     return RSADecrypt(hex->c_str(), key->modulus, key->exponent,
                                                       o);
                                   },
                                   {}};
                 }});
  }

  const FixtureKey* key = &velt_test::kKey128;
  const auto encrypt = [=](const char* path, std::string text, std::string modulus) {
    return SweepCase{
        "RSAEncrypt", path, 128, [=] {
          return Prepared{
              [=](char* o, char*) { return RSAEncrypt(text.c_str(), modulus.c_str(), o); }, {}};
        }};
  };
  c.push_back(encrypt("empty text", "", key->modulus));
  c.push_back(encrypt("even modulus refused", "text", "CCE9671762D4FE58256880DB86C9212A"));
  c.push_back(encrypt("zero leading byte refused", "text", "00E9671762D4FE58256880DB86C9212B"));
  c.push_back(encrypt("refused length", "text", "ABCDEF"));
  const auto decrypt = [=](const char* path, std::function<std::string()> cipher,
                           std::string exponent) {
    return SweepCase{"RSADecrypt", path, 128, [=] {
                       auto hex = std::make_shared<std::string>(cipher());
                       return Prepared{[=](char* o, char*) {
                                         return RSADecrypt(hex->c_str(), key->modulus,
                                                           exponent.c_str(), o);
                                       },
                                       {}};
                     }};
  };
  c.push_back(decrypt(
      "exponent of another key", [=] { return RSACipher("text", *key); }, "010001"));
  c.push_back(decrypt(
      "block above the modulus", [] { return std::string(32, 'F'); }, key->exponent));
  c.push_back(decrypt(
      "refused length", [] { return std::string("ABCD"); }, key->exponent));
}

const std::vector<SweepCase>& Cases() {
  static const std::vector<SweepCase> cases = [] {
    std::vector<SweepCase> c;
    AddBlockCipher(c, "AESEncrypt", "AESDecrypt", AESEncrypt, AESDecrypt);
    AddBlockCipher(c, "DESEncrypt", "DESDecrypt", DESEncrypt, DESDecrypt);
    AddBlockCipher(c, "BlowFishEncrypt", "BlowFishDecrypt", BlowFishEncrypt, BlowFishDecrypt);
    AddBase64(c);
    AddDigests(c);
    AddRSA(c);
    return c;
  }();
  return cases;
}

class Sweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Sweep, EveryFailureIsClean) {
  RunSweep(Cases()[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(AllFunctions, Sweep, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name = Name(Cases()[param.param]);
                           for (auto& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
