// The lane kernels on IFMA: eight bases side by side under one modulus, the
// private-exponent power fixed against random exponents (the bases fixed) and
// fixed against random bases (the exponent fixed), and the 65537 power fixed
// against random bases.
#include <cstdlib>
#include <string>
#include <vector>

#include "bignum/montgomery.h"
#include "bignum/montgomery_lanes.h"
#include "dudect.h"

namespace {

using velt::LanePath;
using velt::Limb;

enum class Secret { kExponent, kBases };
enum class Power { kPrivate, kF4 };

constexpr std::size_t kWidth = 8;

struct State {
  velt::Montgomery mont;
  velt::MontgomeryLanes lanes;
  std::size_t size = 0;
  std::vector<std::uint8_t> exponent, blocks, scratch;
  std::vector<Limb> x, r;
  Limb* results[kWidth];
  const Limb* bases[kWidth];
};

template <LanePath kPath>
std::string Unavailable() {
#if VELT_LANES
  if (velt::Available(kPath)) return {};
#endif
  return std::string("this build or CPU lacks the ") + velt::PathName(kPath) + " lanes";
}

template <LanePath kPath, std::size_t kBits>
void* Setup() {
  auto* s = new State;
  s->size = kBits / 8;
  std::mt19937_64 gen(kBits + 8);
  std::vector<std::uint8_t> m(s->size);
  for (auto& b : m) b = static_cast<std::uint8_t>(gen());
  m[0] |= 0x80;
  m.back() |= 1;
  if (!velt::MontgomerySetup(s->mont, m.data(), m.size()) ||
      !velt::MontgomeryLanesSetup(s->lanes, s->mont, kPath)) {
    std::abort();
  }
  const std::size_t n = s->mont.n;
  s->exponent.resize(s->size);
  s->blocks.resize(kWidth * s->size);
  for (auto& b : s->exponent) b = static_cast<std::uint8_t>(gen());
  for (auto& b : s->blocks) b = static_cast<std::uint8_t>(gen());
  s->x.resize(kWidth * n);
  s->r.resize(kWidth * n);
  for (std::size_t i = 0; i < kWidth; ++i) {
    s->blocks[i * s->size] &= 0x7F;
    velt::LimbsFromBytes(s->x.data() + i * n, n, s->blocks.data() + i * s->size, s->size);
    s->results[i] = s->r.data() + i * n;
    s->bases[i] = s->x.data() + i * n;
  }
  s->scratch.resize(velt::PowerLanesScratchBytes(s->lanes, true));
  return s;
}

// Half the draws give an extreme input (every byte zero: every window 0,
// every base 0), half a random one. The fixed class is thus one of the two,
// and the random class a mix of both: the classes differ by half what an
// extreme input changes, however typical the fixed random value happens to
// be (a fixed random exponent alone has about the windows' average time).
template <Secret kSecret>
void Make(void* state, std::mt19937_64& gen) {
  auto* s = static_cast<State*>(state);
  const std::uint64_t keep = 0 - (gen() & 1);  // all ones: random bytes
  if constexpr (kSecret == Secret::kExponent) {
    for (auto& b : s->exponent) b = static_cast<std::uint8_t>(gen() & keep);
  } else {
    const std::size_t n = s->mont.n;
    for (auto& b : s->blocks) b = static_cast<std::uint8_t>(gen() & keep);
    for (std::size_t i = 0; i < kWidth; ++i) {
      s->blocks[i * s->size] &= 0x7F;
      velt::LimbsFromBytes(s->x.data() + i * n, n, s->blocks.data() + i * s->size, s->size);
    }
  }
}

template <LanePath kPath, Power kPower>
void Run(void* state) {
  auto* s = static_cast<State*>(state);
  const velt::LaneBatch batch{s->results, s->bases, kWidth,
                              kPower == Power::kPrivate ? s->exponent.data() : nullptr,
                              s->exponent.size()};
  if (!velt::PowerInLanes(s->lanes, kPath, kWidth, batch, s->scratch.data())) std::abort();
}

void Teardown(void* state) {
  delete static_cast<State*>(state);
}

template <LanePath kPath, std::size_t kBits, Secret kSecret, Power kPower>
velt_dudect::Target Make(const char* name, std::size_t measurements) {
  return {name,      &Unavailable<kPath>, &Setup<kPath, kBits>, &Make<kSecret>, &Run<kPath, kPower>,
          &Teardown, measurements};
}

using enum LanePath;
VELT_DUDECT_TARGET((
    Make<kIfma, 1024, Secret::kExponent, Power::kPrivate>("lanes-ifma-1024-power-exponent", 4000)));
VELT_DUDECT_TARGET(
    (Make<kIfma, 1024, Secret::kBases, Power::kPrivate>("lanes-ifma-1024-power-bases", 4000)));
VELT_DUDECT_TARGET((Make<kIfma, 2048, Secret::kBases, Power::kF4>("lanes-ifma-2048-f4-bases",
                                                                  4000)));

}  // namespace
