// The stack buffers that hold texts and keys are wiped when they are done
// with: a ScratchBuffer's bytes on the stack, and the digests' working record
// (the digest, its digits and the hash state).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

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

}  // namespace
}  // namespace velt
