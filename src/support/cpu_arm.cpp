#include "support/cpu_arm.h"

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace velt {

namespace {

// The kernel's AT_HWCAP bits on aarch64 (arch/arm64/include/uapi/asm/hwcap.h).
constexpr std::uint64_t kHwcapAes = 1u << 3;
constexpr std::uint64_t kHwcapSha2 = 1u << 6;
constexpr std::uint64_t kHwcapSha512 = 1u << 21;

}  // namespace

ArmCryptoFeatures ArmCryptoFeaturesOf(std::uint64_t hwcap) noexcept {
  ArmCryptoFeatures features;
  features.aes = (hwcap & kHwcapAes) != 0;
  features.sha256 = (hwcap & kHwcapSha2) != 0;
  // The SHA-512 instructions come with SHA-2; a kernel never reports them
  // alone, and the code that uses them relies on the NEON base as well.
  features.sha512 = features.sha256 && (hwcap & kHwcapSha512) != 0;
  return features;
}

ArmCryptoFeatures ReadArmCryptoFeatures() noexcept {
#if defined(__aarch64__) && defined(__linux__)
  return ArmCryptoFeaturesOf(getauxval(AT_HWCAP));
#else
  return ArmCryptoFeatures{};
#endif
}

}  // namespace velt
