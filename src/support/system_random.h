// The operating system's random source, read through one small function with
// a file per platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// Fills `out` with `size` bytes from the system's cryptographic random
// source. Returns false, with the contents of `out` unspecified, when the
// source cannot deliver them.
bool SystemRandom(std::uint8_t* out, std::size_t size) noexcept;

// A source of fresh random bytes with the contract of SystemRandom. The RSA
// routines take one as a parameter, so that a test can supply its own.
using RandomSource = bool (*)(std::uint8_t* out, std::size_t size) noexcept;

}  // namespace velt
