// SHA-256 and SHA-512 compression through the ARMv8 instructions (SHA256H,
// SHA256H2, SHA256SU0/1; SHA512H, SHA512H2, SHA512SU0/1). Compiled only for
// aarch64, each function with a target attribute of its own; call them only
// where ReadArmCryptoFeatures() reports sha256 or sha512. They give the
// results of the portable compression.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

#if defined(__aarch64__)

// Compresses `blocks` consecutive 64-byte blocks into the chaining words H0..H7.
void SHA256Armv8Compress(std::uint32_t chaining[8], const std::uint8_t* data,
                         std::size_t blocks) noexcept;

// Compresses `blocks` consecutive 128-byte blocks into the chaining words.
void SHA512Armv8Compress(std::uint64_t state[8], const std::uint8_t* data,
                         std::size_t blocks) noexcept;

#endif

}  // namespace velt
