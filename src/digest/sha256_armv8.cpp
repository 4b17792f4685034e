#include "digest/sha2_armv8.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "support/wipe.h"

#define VELT_ARMV8_SHA256 __attribute__((target("+crypto")))

namespace velt {

namespace {

// FIPS 180-2, section 4.2.2.
alignas(16) constexpr std::uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

// The chaining words in two registers, ABCD and EFGH; each group of four
// rounds takes four message words plus constants, and the schedule makes the
// words of group g + 4 from those of groups g to g + 3 as it goes.
VELT_ARMV8_SHA256 void SHA256Armv8Compress(std::uint32_t chaining[8], const std::uint8_t* data,
                                           std::size_t blocks) noexcept {
  uint32x4_t abcd = vld1q_u32(chaining);
  uint32x4_t efgh = vld1q_u32(chaining + 4);
  uint32x4_t m[4];
  for (; blocks > 0; --blocks, data += 64) {
    const uint32x4_t abcd_in = abcd, efgh_in = efgh;
    for (int k = 0; k < 4; ++k) m[k] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * k)));
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      const uint32x4_t wk = vaddq_u32(m[g & 3], vld1q_u32(kK + 4 * g));
      const uint32x4_t abcd_before = abcd;
      abcd = vsha256hq_u32(abcd, efgh, wk);
      efgh = vsha256h2q_u32(efgh, abcd_before, wk);
      if (g < 12) {
        m[g & 3] = vsha256su1q_u32(vsha256su0q_u32(m[g & 3], m[(g + 1) & 3]), m[(g + 2) & 3],
                                   m[(g + 3) & 3]);
      }
    }
    abcd = vaddq_u32(abcd, abcd_in);
    efgh = vaddq_u32(efgh, efgh_in);
  }
  vst1q_u32(chaining, abcd);
  vst1q_u32(chaining + 4, efgh);
  SecureWipe(m, sizeof m);
}

}  // namespace velt

#endif
