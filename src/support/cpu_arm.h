// The ARMv8 Cryptography Extensions this processor offers, as the kernel
// reports them in its hardware capabilities (getauxval(AT_HWCAP)). Only
// aarch64 Linux has them; everywhere else every answer is false.
#pragma once

#include <cstdint>

namespace velt {

struct ArmCryptoFeatures {
  bool aes = false;     // AESE, AESD, AESMC, AESIMC
  bool sha256 = false;  // SHA256H, SHA256H2, SHA256SU0, SHA256SU1
  bool sha512 = false;  // SHA512H, SHA512H2, SHA512SU0, SHA512SU1
};

// The features named by a word of hardware-capability bits (a pure function,
// so that a test can check it for every combination).
ArmCryptoFeatures ArmCryptoFeaturesOf(std::uint64_t hwcap) noexcept;

// This processor's features (the kernel's answer, no state of our own).
ArmCryptoFeatures ReadArmCryptoFeatures() noexcept;

}  // namespace velt
