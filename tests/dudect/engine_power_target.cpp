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

enum class Secret { kExponent, kBlock };
enum class Power { kPrivate, kF4 };

struct State {
  velt::Montgomery mont;
  std::size_t size = 0;
  std::vector<std::uint8_t> exponent, block;
  std::vector<Limb> x, r, scratch;
};

template <MontgomeryPath kPath>
std::string Unavailable() {
  if (velt::Available(kPath)) return {};
  return std::string("this CPU lacks the ") + velt::PathName(kPath) + " path";
}

template <MontgomeryPath kPath, std::size_t kBits>
void* Setup() {
  auto* s = new State;
  s->size = kBits / 8;
  std::mt19937_64 gen(kBits);
  std::vector<std::uint8_t> m(s->size);
  for (auto& b : m) b = static_cast<std::uint8_t>(gen());
  m[0] |= 0x80;
  m.back() |= 1;
  if (!velt::MontgomerySetup(s->mont, m.data(), m.size(), kPath)) std::abort();
  const std::size_t n = s->mont.n;
  s->exponent.resize(s->size);
  s->block.resize(s->size);
  for (auto& b : s->exponent) b = static_cast<std::uint8_t>(gen());
  for (auto& b : s->block) b = static_cast<std::uint8_t>(gen());
  s->block[0] &= 0x7F;
  s->x.resize(n);
  s->r.resize(n);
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
    velt::LimbsFromBytes(s->x.data(), s->mont.n, s->block.data(), s->size);
  }
}

template <Power kPower>
void Run(void* state) {
  auto* s = static_cast<State*>(state);
  if constexpr (kPower == Power::kPrivate) {
    velt::ModularPower(s->mont, s->r.data(), s->x.data(), s->exponent.data(), s->size,
                       s->scratch.data());
  } else {
    velt::PowerF4(s->mont, s->r.data(), s->x.data(), s->scratch.data());
  }
}

void Teardown(void* state) {
  delete static_cast<State*>(state);
}

template <MontgomeryPath kPath, std::size_t kBits, Secret kSecret, Power kPower>
velt_dudect::Target Make(const char* name, std::size_t measurements) {
  return {name,         &Unavailable<kPath>, &Setup<kPath, kBits>, &Make<kSecret>,
          &Run<kPower>, &Teardown,           measurements};
}

using enum MontgomeryPath;
// The IFMA path, which valgrind cannot check, at the three RSA sizes and at a
// width with a partial group of digits; the MULX path beside it.
VELT_DUDECT_TARGET(
    (Make<kIfma, 1024, Secret::kExponent, Power::kPrivate>("ifma-1024-power-exponent", 4000)));
VELT_DUDECT_TARGET((Make<kIfma, 1024, Secret::kBlock, Power::kPrivate>("ifma-1024-power-block",
                                                                       4000)));
VELT_DUDECT_TARGET(
    (Make<kIfma, 2048, Secret::kExponent, Power::kPrivate>("ifma-2048-power-exponent", 1500)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, Secret::kBlock, Power::kPrivate>("ifma-2048-power-block",
                                                                       1500)));
VELT_DUDECT_TARGET(
    (Make<kIfma, 4096, Secret::kExponent, Power::kPrivate>("ifma-4096-power-exponent", 300)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, Secret::kBlock, Power::kF4>("ifma-2048-f4-block", 20000)));
VELT_DUDECT_TARGET((Make<kIfma, 832, Secret::kExponent, Power::kPrivate>("ifma-832-power-exponent",
                                                                         4000)));
VELT_DUDECT_TARGET((Make<kAdx, 1024, Secret::kExponent, Power::kPrivate>("adx-1024-power-exponent",
                                                                         3000)));

}  // namespace
