// One Miller-Rabin round of key generation on the IFMA path, fixed against
// random candidates (the candidate is the secret: a prime when it passes).
// The set-up of each candidate is untimed; the round is timed.
#include <string>

#include "bignum/montgomery_digits.h"
#include "dudect.h"

#if VELT_DIGITS_IFMA

namespace {

constexpr std::size_t kBytes = 128;

struct State {
  velt::Montgomery mont;
  std::uint8_t candidate[kBytes];
  std::uint8_t low_zero[8 * kBytes];
  std::size_t top = 8 * kBytes - 1;
};

std::string Unavailable() {
  if (velt::Available(velt::MontgomeryPath::kIfma)) return {};
  return "this CPU lacks the ifma path";
}

void* Setup() {
  return new State;
}

void Make(void* state, velt_dudect::Words& words) {
  auto* s = static_cast<State*>(state);
  for (auto& b : s->candidate) b = static_cast<std::uint8_t>(words());
  s->candidate[0] |= 0xC0;  // as key generation draws them
  s->candidate[kBytes - 1] |= 1;
  if (!velt::MontgomerySetup(s->mont, s->candidate, kBytes, velt::MontgomeryPath::kIfma)) {
    std::abort();
  }
  std::uint8_t zeros = 1;
  for (std::size_t i = 0; i < 8 * kBytes; ++i) {
    s->low_zero[i] = zeros;
    const auto bit =
        static_cast<std::uint8_t>(i == 0 ? 0 : (s->candidate[kBytes - 1 - i / 8] >> (i % 8)) & 1);
    zeros = static_cast<std::uint8_t>(zeros & (bit ^ 1));
  }
}

void MakeRandom(void* state, std::mt19937_64& gen) {
  velt_dudect::Words words{std::mt19937_64(gen()), ~std::uint64_t{0}};
  Make(state, words);
}

void Run(void* state) {
  auto* s = static_cast<State*>(state);
  (void)velt::digits::MillerRabinRound(velt::vec::kIfmaKernels, s->mont, s->candidate, kBytes,
                                       s->top, 2, s->low_zero);
}

void Teardown(void* state) {
  delete static_cast<State*>(state);
}

// The fixed class: all words zero, the candidate 0xC0...01 (its n - 1 has
// the most factors 2 the top bits allow).
VELT_DUDECT_TARGET((velt_dudect::Target{"ifma-1024-miller-rabin-candidate", &Unavailable, &Setup,
                                        &MakeRandom, &Run, &Teardown, 3000, &Make}));

}  // namespace

#endif
