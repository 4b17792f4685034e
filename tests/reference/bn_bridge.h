// Moving values between LibTomMath and OpenSSL in the tests.
#pragma once

#include <openssl/bn.h>

#include <string>
#include <vector>

#include "reference/rsa_oracle.h"
#include "bignum/bigint.h"

namespace velt_test {

// Carries values between the two bignum libraries as big-endian bytes or decimal text; the extra
// byte in ToBn keeps its buffer from being empty.
inline Bn ToBn(const velt::BigInt& value) {
  std::vector<std::uint8_t> bytes(velt::ByteLength(value) + 1);
  EXPECT_EQ(velt::WriteBigEndian(value, bytes.data(), bytes.size()), STATUS_OK);
  return Bn(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
}

inline void SetFromDecimal(velt::BigInt& value, const char* decimal) {
  ASSERT_EQ(mp_read_radix(value.get(), decimal, 10), MP_OKAY);
}

// BN_bn2bin writes the magnitude only, so the sign of bn is not carried over; zero has no bytes at
// all.
inline void SetFromBn(velt::BigInt& value, const BIGNUM* bn) {
  std::vector<std::uint8_t> bytes(std::size_t(BN_num_bytes(bn)));
  BN_bn2bin(bn, bytes.data());
  ASSERT_EQ(velt::ReadBigEndian(value, bytes.data(), bytes.size()), STATUS_OK);
}

}  // namespace velt_test
