// SHA-256 compression through the ARMv8 instructions (SHA256H, SHA256H2,
// SHA256SU0, SHA256SU1). Only the function of this file is compiled for them
// (VELT_TARGET), and it runs only where Available(SHA256Path::kArmv8).
#include "digest/sha256.h"

#if VELT_ARM64

#include <arm_neon.h>

#include "digest/sha256_constants.h"
#include "support/wipe.h"

#define VELT_ARMV8_SHA256 VELT_TARGET("+crypto")

namespace velt {

// One block; the chaining words in two registers, ABCD and EFGH; each group of four
// rounds takes four message words plus constants, and the schedule makes the
// words of group g + 4 from those of groups g to g + 3 as it goes.
VELT_ARMV8_SHA256 void SHA256CompressArmv8(SHA256State& state,
                                           const std::uint8_t data[64]) noexcept {
  const std::uint32_t* constants = kSHA256RoundConstants.data();
  const uint32x4_t abcd_in = vld1q_u32(state.chaining);
  const uint32x4_t efgh_in = vld1q_u32(state.chaining + 4);
  uint32x4_t abcd = abcd_in, efgh = efgh_in;
  uint32x4_t m[4];
  for (int k = 0; k < 4; ++k) m[k] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(data + 16 * k)));
#pragma GCC unroll 16
  for (int g = 0; g < 16; ++g) {
    const uint32x4_t wk = vaddq_u32(m[g & 3], vld1q_u32(constants + 4 * g));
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
  vst1q_u32(state.chaining, abcd);
  vst1q_u32(state.chaining + 4, efgh);
  SecureWipe(m, sizeof m);
}

}  // namespace velt

#endif
