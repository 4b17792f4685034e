// The engine's private-exponent power and its public-exponent power, per
// path and modulus size: fixed against random exponents (the block fixed),
// and fixed against random blocks (the exponent fixed).
#include <string>
#include <vector>

#include "bignum/montgomery.h"
#include "dudect.h"

namespace {

using velt::Limb;
using velt::MontgomeryPath;

// Names which input a target varies between draws. The other input keeps the value Setup gave it,
// so both classes share it.
enum class Secret { kExponent, kBlock };
enum class Power { kPrivate, kF4 };

// Setup sizes every buffer once. Run reads the base from x, not from block, so whatever changes
// block must convert it into x again.
struct State {
  velt::Montgomery mont;
  std::size_t size = 0;
  std::vector<std::uint8_t> exponent, block;
  std::vector<Limb> x, r, scratch;
};

// An empty string means the path can run here; any other text is the reason it cannot.
template <MontgomeryPath kPath>
std::string Unavailable() {
  if (velt::Available(kPath)) return {};
  return std::string("this CPU lacks the ") + velt::PathName(kPath) + " path";
}

template <MontgomeryPath kPath, std::size_t kBits>
void* Setup() {
  auto* s = new State;
  s->size = kBits / 8;
  // Seeding with the width gives each size the same modulus, exponent and block on every run.
  std::mt19937_64 gen(kBits);
  std::vector<std::uint8_t> m(s->size);
  for (auto& b : m) b = static_cast<std::uint8_t>(gen());
  // With the top bit set the modulus has exactly kBits bits, since the bytes run from most to
  // least significant.
  m[0] |= 0x80;
  // Montgomery reduction needs an odd modulus.
  m.back() |= 1;
  if (!velt::MontgomerySetup(s->mont, m.data(), m.size(), kPath)) std::abort();
  const std::size_t n = s->mont.n;
  s->exponent.resize(s->size);
  s->block.resize(s->size);
  for (auto& b : s->exponent) b = static_cast<std::uint8_t>(gen());
  for (auto& b : s->block) b = static_cast<std::uint8_t>(gen());
  // Clearing the top bit puts the block below 2^(kBits-1), hence below the modulus, whose top bit
  // is set.
  s->block[0] &= 0x7F;
  s->x.resize(n);
  s->r.resize(n);
  // Sized here so that Run itself has no buffer to allocate.
  s->scratch.resize(velt::ModularPowerScratch(n));
  velt::LimbsFromBytes(s->x.data(), n, s->block.data(), s->size);
  return s;
}

template <Secret kSecret>
void Make(void* state, std::mt19937_64& gen) {
  auto* s = static_cast<State*>(state);
  if constexpr (kSecret == Secret::kExponent) {
    for (auto& b : s->exponent) b = static_cast<std::uint8_t>(gen());
  } else {
    for (auto& b : s->block) b = static_cast<std::uint8_t>(gen());
    s->block[0] &= 0x7F;
    // Without this conversion Run would go on raising the previous base.
    velt::LimbsFromBytes(s->x.data(), s->mont.n, s->block.data(), s->size);
  }
}

// The same with the fixed class's input all zeros.
template <Secret kSecret>
void MakeWords(void* state, velt_dudect::Words& words) {
  auto* s = static_cast<State*>(state);
  if constexpr (kSecret == Secret::kExponent) {
    for (auto& b : s->exponent) b = static_cast<std::uint8_t>(words());
  } else {
    for (auto& b : s->block) b = static_cast<std::uint8_t>(words());
    // Leaves an all-zero block as it is and keeps a random one below the modulus.
    s->block[0] &= 0x7F;
    velt::LimbsFromBytes(s->x.data(), s->mont.n, s->block.data(), s->size);
  }
}

template <Power kPower>
void Run(void* state) {
  auto* s = static_cast<State*>(state);
  if constexpr (kPower == Power::kPrivate) {
    // The full s->size bytes are passed whatever the exponent's value, so leading zero bytes do
    // not shorten the input.
    velt::ModularPower(s->mont, s->r.data(), s->x.data(), s->exponent.data(), s->size,
                       s->scratch.data());
  } else {
    // Takes no exponent from the state, so this power only makes sense with Secret::kBlock.
    velt::PowerF4(s->mont, s->r.data(), s->x.data(), s->scratch.data());
  }
}

void Teardown(void* state) {
  // The cast back to State is needed for the vectors' destructors to run.
  delete static_cast<State*>(state);
}

// Shares its name with the input maker above. Make<kSecret> still finds that one, because a Secret
// cannot stand for this template's first parameter, a MontgomeryPath.
template <MontgomeryPath kPath, std::size_t kBits, Secret kSecret, Power kPower>
velt_dudect::Target Make(const char* name, std::size_t measurements, bool zero_fixed = false) {
  return {name,
          &Unavailable<kPath>,
          &Setup<kPath, kBits>,
          &Make<kSecret>,
          &Run<kPower>,
          &Teardown,
          measurements,
          zero_fixed ? &MakeWords<kSecret> : nullptr};
}

using enum MontgomeryPath;
using enum Secret;
using enum Power;
// The IFMA path, which valgrind cannot check, at the three RSA sizes and at a
// width with a partial group of digits, the fixed class a random input or
// zeros; the MULX path beside it.
VELT_DUDECT_TARGET((Make<kIfma, 1024, kExponent, kPrivate>("ifma-1024-power-exponent", 4000)));
// The inner parentheses keep the commas between template arguments from splitting the macro's
// argument.
VELT_DUDECT_TARGET((Make<kIfma, 1024, kExponent, kPrivate>("ifma-1024-power-exponent-zero", 4000,
                                                           true)));
VELT_DUDECT_TARGET((Make<kIfma, 1024, kBlock, kPrivate>("ifma-1024-power-block", 4000)));
VELT_DUDECT_TARGET((Make<kIfma, 1024, kBlock, kPrivate>("ifma-1024-power-block-zero", 4000, true)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, kExponent, kPrivate>("ifma-2048-power-exponent", 1500)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, kExponent, kPrivate>("ifma-2048-power-exponent-zero", 1500,
                                                           true)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, kBlock, kPrivate>("ifma-2048-power-block", 1500)));
// Wider powers cost more each, so the counts fall with the size: 4000 at 1024 bits, 1500 at 2048,
// 300 here.
VELT_DUDECT_TARGET((Make<kIfma, 4096, kExponent, kPrivate>("ifma-4096-power-exponent-zero", 300,
                                                           true)));
// The public exponent 65537 needs only about 17 multiplications, which leaves room for many more
// measurements.
VELT_DUDECT_TARGET((Make<kIfma, 2048, kBlock, kF4>("ifma-2048-f4-block", 20000)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, kBlock, kF4>("ifma-2048-f4-block-zero", 20000, true)));
VELT_DUDECT_TARGET((Make<kIfma, 832, kExponent, kPrivate>("ifma-832-power-exponent-zero", 4000,
                                                          true)));
VELT_DUDECT_TARGET((Make<kAdx, 1024, kExponent, kPrivate>("adx-1024-power-exponent-zero", 3000,
                                                          true)));

}  // namespace
