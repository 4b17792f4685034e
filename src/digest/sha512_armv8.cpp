// SHA-512 compression through the ARMv8.2 instructions (SHA512H, SHA512H2,
// SHA512SU0, SHA512SU1). Only the function of this file is compiled for them
// (VELT_TARGET), and it runs only where Available(SHA512Path::kArmv8).
#include "digest/sha512.h"

#if VELT_ARM64

#include <arm_neon.h>

#include "digest/sha512_rounds.h"
#include "support/wipe.h"

#define VELT_ARMV8_SHA512 VELT_TARGET("arch=armv8.2-a+sha3")

namespace velt {

// The chaining words in four registers of two, (a, b), (c, d), (e, f), (g, h).
// Each step runs two rounds: SHA512H adds the Sigma1 and Ch half into the
// pair that becomes the new (g, h) position, SHA512H2 the Sigma0 and Maj half;
// the four registers then take each other's parts, so step i finds the pair
// (a, b) in s[-i mod 4]. The schedule keeps sixteen words in eight registers
// and makes the pair of step i + 8 in the register of step i.
VELT_ARMV8_SHA512 void SHA512CompressArmv8(SHA512State& state, const std::uint8_t* data,
                                           std::size_t blocks) noexcept {
  uint64x2_t s[4];
  for (int k = 0; k < 4; ++k) s[k] = vld1q_u64(state.words + 2 * k);
  uint64x2_t m[8];
  for (; blocks > 0; --blocks, data += 128) {
    const uint64x2_t in0 = s[0], in1 = s[1], in2 = s[2], in3 = s[3];
    for (int k = 0; k < 8; ++k) m[k] = vreinterpretq_u64_u8(vrev64q_u8(vld1q_u8(data + 16 * k)));
#pragma GCC unroll 40
    for (int i = 0; i < 40; ++i) {
      uint64x2_t& ab = s[(4 - i % 4) % 4];
      uint64x2_t& cd = s[(5 - i % 4) % 4];
      uint64x2_t& ef = s[(6 - i % 4) % 4];
      uint64x2_t& gh = s[(7 - i % 4) % 4];
      const uint64x2_t wk = vaddq_u64(m[i % 8], vld1q_u64(sha512::kK + 2 * i));
      const uint64x2_t t0 = vaddq_u64(vextq_u64(wk, wk, 1), gh);
      const uint64x2_t t1 = vsha512hq_u64(t0, vextq_u64(ef, gh, 1), vextq_u64(cd, ef, 1));
      gh = vsha512h2q_u64(t1, cd, ab);
      cd = vaddq_u64(cd, t1);
      if (i < 32) {
        m[i % 8] = vsha512su1q_u64(vsha512su0q_u64(m[i % 8], m[(i + 1) % 8]), m[(i + 7) % 8],
                                   vextq_u64(m[(i + 4) % 8], m[(i + 5) % 8], 1));
      }
    }
    s[0] = vaddq_u64(s[0], in0);
    s[1] = vaddq_u64(s[1], in1);
    s[2] = vaddq_u64(s[2], in2);
    s[3] = vaddq_u64(s[3], in3);
  }
  for (int k = 0; k < 4; ++k) vst1q_u64(state.words + 2 * k, s[k]);
  SecureWipe(m, sizeof m);
}

}  // namespace velt

#endif
