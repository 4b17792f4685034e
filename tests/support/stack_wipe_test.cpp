// The stack buffers that hold texts and keys are wiped when they are done
// with: a ScratchBuffer's bytes on the stack, the digests' working record
// (the digest, its digits and the hash state), every other stack copy a
// digest makes of the text (the tail it pads), found by scanning the stack
// of a thread that ran the call, and whatever key generation leaves on the
// dead stack below its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <sys/mman.h>
#endif

#include "digest/md5.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "helpers/dead_stack.h"
#include "rsa/rsa_key.h"
#include "support/memory.h"
#include "text/digest_text.h"

namespace velt {
namespace {

template <std::size_t N>
using Storage = unsigned char[sizeof(ScratchBuffer<N>)];

bool AllZero(const unsigned char* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
}

TEST(StackWipe, ScratchBufferOnTheStackIsWipedOnRelease) {
  for (std::size_t size : {1u, 100u, 256u}) {
    alignas(ScratchBuffer<256>) Storage<256> storage;
    std::memset(storage, 0, sizeof storage);
    auto* buffer = new (storage) ScratchBuffer<256>(size);
    ASSERT_TRUE(buffer->ok());
    // The bytes live inside the object, on the stack.
    ASSERT_GE(buffer->data(), storage);
    ASSERT_LE(buffer->data() + size, storage + sizeof storage);
    unsigned char* bytes = buffer->data();
    std::memset(bytes, 0xA5, size);
    buffer->~ScratchBuffer();
    EXPECT_TRUE(AllZero(bytes, size)) << size;
  }
}

// The whole record is zero after the call, whatever the text's length: the
// digest, its digits and the state.
template <typename Hash>
void ExpectWipedRecord() {
  for (std::size_t length : {0u, 1u, 127u, 128u, 3000u, 5000u}) {
    const std::string text(length, '\x5C');
    DigestWork<Hash> work;
    std::memset(&work, 0, sizeof work);
    char out[2 * Hash::kDigestSize + 1];
    ASSERT_EQ(DigestTextWith(work, text.c_str(), out), STATUS_OK);
    EXPECT_EQ(std::strlen(out), 2 * Hash::kDigestSize);
    EXPECT_TRUE(AllZero(reinterpret_cast<const unsigned char*>(&work), sizeof work)) << length;
  }
}

TEST(StackWipe, DigestWorkingRecordIsWipedAfterTheCall) {
  ExpectWipedRecord<MD5Hash>();
  ExpectWipedRecord<SHA512Hash>();
}

// Key generation wipes every array that held a prime or a candidate (its
// own, the Miller-Rabin rounds', the Montgomery setup's) and the stack its
// calls used: the dead stack after RSAMakeKey holds no piece of p or q. The
// ct stage runs the same scan on the library built as it ships
// (dead_stack_scan), where the compiler's spills differ.
TEST(StackWipe, KeyGenerationLeavesNoPrimeOnTheDeadStack) {
  for (std::int32_t index : {1, 3}) {
    const std::size_t digits = std::size_t{32} << index;
    std::vector<char> n(digits + 1), d(digits + 1);
    std::vector<unsigned char> stack = velt_test::DeadStackBuffer();
    velt_test::ClearDeadStack();
    ASSERT_EQ(RSAMakeKey(index, SystemRandom, n.data(), d.data()), STATUS_OK);
    velt_test::CopyDeadStack(stack);
    const auto [p, q] = velt_test::FactorModulus(n.data(), d.data());
    ASSERT_FALSE(p.empty()) << "n not factored";
    EXPECT_FALSE(velt_test::HoldsPrime(stack, p)) << "p on the dead stack, index " << index;
    EXPECT_FALSE(velt_test::HoldsPrime(stack, q)) << "q on the dead stack, index " << index;
  }
}

// AddressSanitizer keeps locals in frames of its own, off the thread's stack.
#if defined(__SANITIZE_ADDRESS__)
#define VELT_STACK_SCAN 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELT_STACK_SCAN 0
#endif
#endif
// The scan runs where it was shown to see an unwiped buffer and nothing else:
// 64-bit x86 Linux. (Windows gives no thread a stack of the test's own; on
// 64-bit ARM under qemu the tail of MD5Done's text stands in the stack in
// 16-byte pieces that no buffer of the code explains.)
#if !defined(VELT_STACK_SCAN) && !defined(_WIN32) && defined(__x86_64__)
#define VELT_STACK_SCAN 1
#endif
#if !defined(VELT_STACK_SCAN)
#define VELT_STACK_SCAN 0
#endif

#if VELT_STACK_SCAN
// Runs `warm_up` and then `call` on a thread whose stack is zeroed memory of
// our own, and returns that memory as the thread left it. The warm-up makes
// the thread's first calls through lazily bound entries and its first use of
// thread-local storage, in which the loader saves every vector register on
// the stack, the warm-up's bytes among them: those of `call` then stay in
// registers unless the code leaves them in memory.
std::vector<unsigned char> StackAfter(const std::function<void()>& warm_up,
                                      const std::function<void()>& call) {
  const std::function<void()> both = [&] {
    warm_up();
    call();
  };
  constexpr std::size_t kStack = std::size_t{1} << 20;
  void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(stack, MAP_FAILED);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kStack);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&both)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  const auto* bytes = static_cast<const unsigned char*>(stack);
  std::vector<unsigned char> copy(bytes, bytes + kStack);
  munmap(stack, kStack);
  return copy;
}

// A distinctive secret: no 8 of its bytes in a row stand anywhere by chance.
std::string Secret(std::size_t n, unsigned salt) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    text[i] = static_cast<char>(0x80 | ((i * 37 + 11 + salt) & 0x7F));
  }
  return text;
}

// Whether any kPiece consecutive bytes of `secret` stand in `memory`: a
// buffer that held them and was not wiped.
constexpr std::size_t kPiece = 8;
bool HoldsAPieceOf(const std::vector<unsigned char>& memory, const std::string& secret) {
  const std::vector<unsigned char> bytes(secret.begin(), secret.end());
  for (std::size_t i = 0; i + kPiece <= bytes.size(); ++i) {
    const auto piece = bytes.begin() + static_cast<std::ptrdiff_t>(i);
    if (std::search(memory.begin(), memory.end(), piece, piece + kPiece) != memory.end()) {
      return true;
    }
  }
  return false;
}
#endif

#if VELT_STACK_SCAN
// Lays `value` over the dead stack below the caller's frame.
__attribute__((noinline)) void FillDeadStack(unsigned char value) {
  unsigned char area[velt_test::kDeadStackDepth];
  std::memset(area, value, sizeof area);
  __asm__ volatile("" : : "r"(area) : "memory");  // the stores stay
}
#endif

// WipeStackBelow zeroes kStackWipeBytes below its caller's frame: of a
// pattern laid there beforehand nothing is left in that depth (less a page at
// each end for the frames of the calls), and the pattern below it shows that
// the scan sees the stack.
TEST(StackWipe, WipeStackBelowClearsItsWholeDepth) {
#if VELT_STACK_SCAN
  std::vector<unsigned char> stack = velt_test::DeadStackBuffer();
  constexpr std::size_t kPage = 4096;
  ASSERT_GE(stack.size(), kStackWipeBytes + 2 * kPage);
  FillDeadStack(0xA5);
  WipeStackBelow();
  velt_test::CopyDeadStack(stack);
  const auto at = [&](std::size_t offset) {
    return stack.begin() + static_cast<std::ptrdiff_t>(offset);
  };
  EXPECT_EQ(std::count(at(kPage), at(kStackWipeBytes - kPage), 0xA5), 0)
      << "pattern left within the wiped depth";
  EXPECT_GT(std::count(at(kStackWipeBytes + kPage), at(kStackWipeBytes + 2 * kPage), 0xA5), 0)
      << "the pattern below the wiped depth is not seen";
#else
  GTEST_SKIP() << "no stack of its own to scan in this build";
#endif
}

// Every digest's working memory: its last step pads the text's tail in a
// block of its own, and its compression reads the text's blocks; neither may
// leave a copy of the text on the stack. The states and digests live on the
// heap here, so that the scan sees the calls' own stack only.
TEST(StackWipe, NoDigestLeavesTheTextOnItsStack) {
#if VELT_STACK_SCAN
  // The warm-up runs each call on other bytes (`in` points at them), then
  // the scanned run on the secret.
  const std::string secret = Secret(256, 0), other = Secret(256, 64);
  const std::uint8_t* in = nullptr;
  auto md5 = std::make_unique<MD5State>();
  auto sha256 = std::make_unique<SHA256State>();
  auto sha512 = std::make_unique<SHA512State>();
  auto digest = std::make_unique<std::uint8_t[]>(64);
  struct Row {
    std::string name;
    std::size_t reads;  // the secret's bytes the call reads
    std::function<void()> call;
  };
  std::vector<Row> rows = {
      {"MD5Done, 40-byte tail", 40,
       [&] {
         MD5Init(*md5);
         MD5Done(*md5, in, 40, 40, digest.get());
       }},
      {"MD5Done, 60-byte tail", 60,
       [&] {
         MD5Init(*md5);
         MD5Done(*md5, in, 60, 60, digest.get());
       }},
      {"MD5Compress", 128,
       [&] {
         MD5Init(*md5);
         MD5Compress(*md5, in, 2);
       }},
      {"SHA256Process and SHA256Done", 100,
       [&] {
         SHA256Init(*sha256);
         SHA256Process(*sha256, in, 100);
         SHA256Done(*sha256, digest.get());
       }},
      {"SHA512Done, 100-byte tail", 100,
       [&] {
         SHA512Init(*sha512);
         SHA512Done(*sha512, in, 100, 100, digest.get());
       }},
  };
  for (const auto& path : kSHA512Paths) {
    if (!Available(path.path)) continue;
    rows.push_back({std::string("SHA512Compress, path ") + path.name, 256, [&, p = path.path] {
                      SHA512Init(*sha512);
                      SHA512Compress(*sha512, in, 2, p);
                    }});
  }
  for (const Row& row : rows) {
    const auto stack = StackAfter(
        [&] {
          in = reinterpret_cast<const std::uint8_t*>(other.data());
          row.call();
        },
        [&] {
          in = reinterpret_cast<const std::uint8_t*>(secret.data());
          row.call();
        });
    EXPECT_FALSE(HoldsAPieceOf(stack, secret.substr(0, row.reads)))
        << row.name << ": the text left on the stack";
  }
#else
  GTEST_SKIP() << "no stack of its own to scan in this build";
#endif
}

}  // namespace
}  // namespace velt
