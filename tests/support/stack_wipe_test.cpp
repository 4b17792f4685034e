// The stack buffers that hold texts and keys are wiped when they are done
// with: a ScratchBuffer's bytes on the stack, the digests' working record
// (the digest, its digits and the hash state), and whatever key generation
// leaves on the dead stack below its caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace velt
