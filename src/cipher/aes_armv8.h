// AES through the ARMv8 Cryptography Extensions (AESE, AESD, AESMC, AESIMC).
// Compiled only for aarch64, and only the functions of aes_armv8.cpp are
// compiled for the extensions (a target attribute), so the library still
// runs on ARM processors without them. Call these only where
// ReadArmCryptoFeatures().aes; they give the results of the other AES code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

#if defined(__aarch64__)

// Encrypts (or decrypts) `count` blocks under one 128-bit key: block k is read
// at in + k * in_stride and written at out + k * out_stride; `in` and `out`
// may be the same area with the same stride.
void AESArmv8EncryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                           std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                           std::size_t count) noexcept;
void AESArmv8DecryptBlocks(const std::uint8_t key[16], const std::uint8_t* in,
                           std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                           std::size_t count) noexcept;

// The random generator's stream: the first n bytes of AES-256 under `key` in
// counter mode, the 16-byte little-endian counter starting at 1.
void AESArmv8Counter256(const std::uint8_t key[32], std::uint32_t n, std::uint8_t* out) noexcept;

#endif

}  // namespace velt
