// OAEP-style padding with SHA-256. For a modulus of B bits the block is
// k = ceil(B/8) bytes and the seed and label-hash area are h = floor(B/32)
// bytes each; for 1024- to 1055-bit moduli (h = 32) the blocks are exactly
// RSAES-OAEP of RFC 8017 with SHA-256, MGF1-SHA-256 and an empty label.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velt_crypt.h"

namespace velt {

// MGF1 over SHA-256: `out_length` bytes of the digests of seed || counter,
// the counter a 4-byte big-endian number from 0. STATUS_OK or STATUS_NO_MEMORY.
CryptStatus Mgf1Sha256(const std::uint8_t* seed, std::size_t seed_length, std::uint8_t* out,
                       std::size_t out_length) noexcept;

// Encodes `message` into k bytes at `out`, drawing the h-byte seed from the
// random generator seeded with `seed_text`. STATUS_INVALID_VALUE when the
// modulus is too small (k <= 2h + 2) or the message longer than k - 2h - 2;
// STATUS_NO_MEMORY. Nothing is written on failure.
CryptStatus OaepEncode(const std::uint8_t* message, std::size_t length, const char* seed_text,
                       std::uint32_t modulus_bits, std::uint8_t* out) noexcept;

// Decodes a k-byte block into `message` (at most k - 2h - 2 bytes) and
// `length`. Every fault of the block (size, leading byte, label hash,
// separator) gives STATUS_INVALID_VALUE, and the content checks take the same
// time whichever of them fails. STATUS_NO_MEMORY. Nothing is written on
// failure.
CryptStatus OaepDecode(const std::uint8_t* block, std::size_t block_length,
                       std::uint32_t modulus_bits, std::uint8_t* message,
                       std::size_t& length) noexcept;

}  // namespace velt
