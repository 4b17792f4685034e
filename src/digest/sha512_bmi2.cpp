// SHA-512's portable compression compiled with BMI2's rotations, which leave
// their source intact and save the copies. Runs only where
// Available(SHA512Path::kBmi2).
#include "digest/sha512.h"
#include "digest/sha512_rounds.h"

#if VELT_X86

namespace velt {

VELT_TARGET("bmi2")
void SHA512CompressBmi2(SHA512State& state, const std::uint8_t* data, std::size_t blocks) noexcept {
  sha512::CompressBlocks(state.words, data, blocks);
}

}  // namespace velt

#endif
