// The CPU probe's decoding of the cpuid words, and each primitive's choice of
// path as a pure function of the feature flags.
#include "support/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bignum/montgomery.h"
#include "cipher/aes.h"
#include "digest/sha256.h"
#include "digest/sha512.h"
#include "encoding/base64.h"
#include "text/hex.h"

namespace velt {
namespace {

using namespace cpu;

TEST(CpuProbe, DecodesTheCpuidWords) {
  constexpr std::uint32_t kOsxsave = 1u << 27, kAvxBit = 1u << 28;
  struct Case {
    const char* name;
    X86CpuidWords words;
    CpuFeatures expected;
  };
  const Case cases[] = {
      {"nothing", {}, 0},
      {"sse2 ssse3 sse4.1 aes",
       {(1u << 9) | (1u << 19) | (1u << 25), 1u << 26, 0, 0},
       kSse2 | kSsse3 | kSse41 | kAesNi},
      {"bmi1 bmi2 sha from leaf 7",
       {0, 0, (1u << 3) | (1u << 8) | (1u << 29), 0},
       kBmi1 | kBmi2 | kShaNi},
      {"adx from leaf 7", {0, 0, 1u << 19, 0}, kAdx},
      {"avx and avx2 with the YMM state saved", {kOsxsave | kAvxBit, 0, 1u << 5, 6}, kAvx | kAvx2},
      // The CPU has AVX, but the OS does not save the upper halves.
      {"avx without YMM state", {kOsxsave | kAvxBit, 0, 1u << 5, 2}, 0},
      {"avx without OSXSAVE", {kAvxBit, 0, 1u << 5, 6}, 0},
      {"avx-512 f and vl with the ZMM state saved",
       {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16) | (1u << 31), 0xE6},
       kAvx | kAvx2 | kAvx512Vl},
      {"avx-512 ifma with f, vl and the ZMM state saved",
       {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16) | (1u << 21) | (1u << 31), 0xE6},
       kAvx | kAvx2 | kAvx512Vl | kAvx512Ifma},
      {"avx-512 ifma without vl",
       {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16) | (1u << 21), 0xE6},
       kAvx | kAvx2},
      {"avx-512 ifma without the ZMM state",
       {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16) | (1u << 21) | (1u << 31), 6},
       kAvx | kAvx2},
      {"avx-512 f without vl", {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16), 0xE6}, kAvx | kAvx2},
      {"avx-512 without the ZMM state",
       {kOsxsave | kAvxBit, 0, (1u << 5) | (1u << 16) | (1u << 31), 6},
       kAvx | kAvx2},
  };
  for (const Case& c : cases) EXPECT_EQ(X86Features(c.words), c.expected) << c.name;
}

TEST(CpuProbe, DecodesTheArm64Capabilities) {
  // AT_HWCAP bits of aarch64 Linux: AES 1 << 3, SHA2 1 << 6, SHA512 1 << 21.
  constexpr unsigned long kAesBit = 1ul << 3, kSha2Bit = 1ul << 6, kSha512Bit = 1ul << 21;
  struct Case {
    unsigned long hwcap;
    CpuFeatures expected;
  };
  const Case cases[] = {
      {0, 0},
      {kAesBit, kArmAes},
      {kSha2Bit, kArmSha2},
      {kSha2Bit | kSha512Bit, kArmSha2 | kArmSha512},
      {kAesBit | kSha2Bit | kSha512Bit, kArmAes | kArmSha2 | kArmSha512},
      // Every other bit (FP, ASIMD, PMULL, SHA1, SHA3, ...) names nothing.
      {~(kAesBit | kSha2Bit | kSha512Bit), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Arm64Features(c.hwcap), c.expected) << std::hex << c.hwcap;
#if !VELT_ARM64
  EXPECT_EQ(DetectedCpuFeatures() & (kArmAes | kArmSha2 | kArmSha512), 0u);
#endif
}

// An emulator run names the CPU it emulates (VELT_TEST_CPU, as given to
// qemu's -cpu), so that a run meant for some paths fails when the probe does
// not find just that CPU's instructions: the ARMv8 CPUs of the aarch64 stage,
// and the x86 CPUs of the x86models stage (qemu64, which has SSE2 alone, with
// one path's instruction sets added).
TEST(CpuProbe, FindsTheInstructionsOfTheEmulatedCpu) {
  const char* emulated = std::getenv("VELT_TEST_CPU");
  if (emulated == nullptr) GTEST_SKIP() << "no emulated CPU named";
  constexpr CpuFeatures kArm = kArmAes | kArmSha2 | kArmSha512;
  constexpr CpuFeatures kX86 =
      kSse2 | kSsse3 | kSse41 | kAvx | kAvx2 | kBmi1 | kBmi2 | kAesNi | kShaNi | kAvx512Vl | kAdx;
  struct Case {
    const char* name;
    CpuFeatures mask;
    CpuFeatures expected;
  };
  const Case cases[] = {
      {"max", kArm, kArmAes | kArmSha2 | kArmSha512},
      {"cortex-a72", kArm, kArmAes | kArmSha2},
      {"qemu64", kX86, kSse2},
      {"qemu64,+ssse3", kX86, kSse2 | kSsse3},
      {"qemu64,+aes", kX86, kSse2 | kAesNi},
      {"qemu64,+bmi2", kX86, kSse2 | kBmi2},
      {"qemu64,+ssse3,+sse4.1,+sse4.2,+avx,+bmi1,+bmi2,+xsave", kX86,
       kSse2 | kSsse3 | kSse41 | kAvx | kBmi1 | kBmi2},
      {"qemu64,+ssse3,+sse4.1,+sse4.2,+avx,+avx2,+bmi1,+bmi2,+xsave", kX86,
       kSse2 | kSsse3 | kSse41 | kAvx | kAvx2 | kBmi1 | kBmi2},
  };
  for (const Case& c : cases) {
    if (std::string(emulated) != c.name) continue;
    EXPECT_EQ(DetectedCpuFeatures() & c.mask, c.expected) << c.name;
    return;
  }
  FAIL() << "no expectations for the CPU " << emulated;
}

TEST(CpuProbe, IsReadOnceAndRunsEveryChosenPath) {
  const CpuFeatures features = DetectedCpuFeatures();
  EXPECT_EQ(DetectedCpuFeatures(), features);
  EXPECT_TRUE(Available(Resolve(SHA512Path::kAuto)));
  EXPECT_TRUE(Available(Resolve(AESPath::kAuto)));
  EXPECT_TRUE(Available(SHA512Path::kPortable));
  EXPECT_TRUE(Available(SHA512Path::kAuto));
}

// The best path whose every instruction set is present; the portable path
// when none is.
TEST(PathChoice, SHA512) {
  constexpr CpuFeatures kAvxSet = kAvx | kSsse3 | kBmi1 | kBmi2;
  struct Case {
    CpuFeatures features;
    SHA512Path expected;
  };
  const Case cases[] = {
      {0, SHA512Path::kPortable},
      {kBmi2, SHA512Path::kBmi2},
      // BMI2 without AVX must not go to a vector path.
      {kBmi2 | kBmi1 | kSsse3, SHA512Path::kBmi2},
      {kAvx | kSsse3 | kBmi1, SHA512Path::kPortable},
      {kAvxSet, SHA512Path::kAvx},
      {kAvxSet | kAvx2, SHA512Path::kAvx2},
      {kAvx2 | kAvx | kBmi2, SHA512Path::kBmi2},
      {kAvx2 | kAvx | kBmi1 | kBmi2, SHA512Path::kAvx2},
      {kAvxSet | kAvx2 | kAvx512Vl, SHA512Path::kAvx512},
      {kAvxSet | kAvx512Vl, SHA512Path::kAvx},
      {kArmAes | kArmSha2 | kArmSha512, SHA512Path::kArmv8},
      // A CPU with the SHA-256 instructions but not SHA-512's (Cortex-A72).
      {kArmAes | kArmSha2, SHA512Path::kPortable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePath<SHA512Path>(c.features), c.expected) << std::hex << c.features;
    EXPECT_TRUE(PathRuns(c.expected, c.features));
  }
  EXPECT_FALSE(PathRuns(SHA512Path::kAvx, kBmi2));
  EXPECT_FALSE(PathRuns(SHA512Path::kAvx2, kAvxSet));
}

// The engine's IFMA path needs the AVX-512 state as well as IFMA, and the
// MULX/ADX rows it takes its products from.
TEST(PathChoice, Montgomery) {
  constexpr CpuFeatures kRows = kBmi2 | kAdx;
  struct Case {
    CpuFeatures features;
    MontgomeryPath expected;
  };
  const Case cases[] = {
    {0, MontgomeryPath::kPortable},
#if defined(__x86_64__) && !defined(VELT_LIMB32)
    {kRows, MontgomeryPath::kAdx},
    {kRows | kAvx512Vl, MontgomeryPath::kAdx},
    {kAvx512Vl | kAvx512Ifma | kBmi2, MontgomeryPath::kPortable},
#if !defined(_WIN32)
    {kRows | kAvx512Vl | kAvx512Ifma, MontgomeryPath::kIfma},
#else
    {kRows | kAvx512Vl | kAvx512Ifma, MontgomeryPath::kAdx},
#endif
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePath<MontgomeryPath>(c.features), c.expected) << std::hex << c.features;
  }
  EXPECT_FALSE(PathRuns(MontgomeryPath::kIfma, kRows | kAvx512Vl));
}

TEST(PathChoice, OtherPrimitives) {
  EXPECT_EQ(ChoosePath<AESPath>(0), AESPath::kPortable);
  EXPECT_EQ(ChoosePath<AESPath>(kAesNi), AESPath::kPortable);  // no SSE2
  EXPECT_EQ(ChoosePath<AESPath>(kAesNi | kSse2), AESPath::kAesNi);
  EXPECT_EQ(ChoosePath<AESPath>(kArmAes), AESPath::kArmv8);
  EXPECT_EQ(ChoosePath<AESPath>(kArmSha2 | kArmSha512), AESPath::kPortable);
  EXPECT_EQ(ChoosePath<SHA256Path>(kArmSha2), SHA256Path::kArmv8);
  EXPECT_EQ(ChoosePath<SHA256Path>(kArmAes | kArmSha512), SHA256Path::kPortable);
  EXPECT_EQ(ChoosePath<SHA256Path>(kShaNi | kSsse3), SHA256Path::kPortable);
  EXPECT_EQ(ChoosePath<SHA256Path>(kShaNi | kSsse3 | kSse41), SHA256Path::kShaNi);
  EXPECT_EQ(ChoosePath<Base64Path>(kSse2), Base64Path::kPortable);
  EXPECT_EQ(ChoosePath<Base64Path>(kSsse3), Base64Path::kSsse3);
  EXPECT_EQ(ChoosePath<HexPath>(0), HexPath::kPortable);
  EXPECT_EQ(ChoosePath<HexPath>(kSse2), HexPath::kSse2);
  EXPECT_STREQ(PathName(AESPath::kAuto), "auto");
  EXPECT_STREQ(PathName(HexPath::kSse2), "sse2");
}

}  // namespace
}  // namespace velt
