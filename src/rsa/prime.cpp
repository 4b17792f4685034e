#include "rsa/prime.h"

#include <array>
#include <cstring>
#include <iterator>

#include "text/hex.h"
#include "text/text.h"
#include "random/random_bytes.h"
#include "rsa/miller_rabin.h"
#include "support/memory.h"
#include "support/wipe.h"

namespace velt {

namespace {

constexpr std::uint32_t kMillerRabinBases[] = {2, 3, 5, 7, 11, 13, 17, 19};
constexpr std::size_t kFreshBytes = 32;

// The small primes in runs whose product fits in one digit: one remainder of
// the candidate by the product gives its remainders by every prime of the run
// (p divides the product, so a mod p = (a mod product) mod p). The decision
// is that of dividing by each prime, at a fraction of the big-number work.
struct PrimeRun {
  mp_digit product;
  std::uint16_t first, count;  // positions in kSmallPrimes
};

constexpr std::size_t kMaxRuns = kSmallPrimeCount;

struct PrimeRuns {
  std::array<PrimeRun, kMaxRuns> runs{};
  std::size_t count = 0;
};

constexpr PrimeRuns MakePrimeRuns() {
  PrimeRuns r;
  constexpr mp_digit kLimit = mp_digit{1} << MP_DIGIT_BIT;
  std::size_t i = 0;
  while (i < kSmallPrimes.size()) {
    PrimeRun run{1, static_cast<std::uint16_t>(i), 0};
    while (i < kSmallPrimes.size() && run.product <= (kLimit - 1) / kSmallPrimes[i]) {
      run.product *= kSmallPrimes[i];
      ++run.count;
      ++i;
    }
    r.runs[r.count++] = run;
  }
  return r;
}

constexpr PrimeRuns kPrimeRuns = MakePrimeRuns();
// 60-bit digits hold runs of several primes each; 28-bit digits (32-bit
// targets) two or more.
static_assert(kPrimeRuns.count < kSmallPrimeCount / (MP_DIGIT_BIT >= 60 ? 4 : 2));

}  // namespace

CryptStatus IsProbablePrime(const BigInt& value, bool& prime) noexcept {
  const mp_int* a = value.get();
  prime = false;
  if (mp_cmp_d(a, kSmallPrimes.back()) != MP_GT) {
    const std::uint32_t small = mp_get_u32(a);
    for (const std::uint16_t p : kSmallPrimes) {
      if (p == small) prime = true;
    }
    return STATUS_OK;
  }
  for (std::size_t r = 0; r < kPrimeRuns.count; ++r) {
    const PrimeRun& run = kPrimeRuns.runs[r];
    mp_digit remainder = 0;
    VELT_TRY(MpStatus(mp_mod_d(a, run.product, &remainder)));
    for (std::size_t k = run.first; k < run.first + run.count; ++k) {
      if (remainder % kSmallPrimes[k] == 0) return STATUS_OK;
    }
  }
  // Our own rounds for the sizes key generation draws, LibTomMath's beyond.
  bool all_passed = false;
  if (FixedMillerRabin(a, kMillerRabinBases, std::size(kMillerRabinBases), all_passed)) {
    prime = all_passed;
    return STATUS_OK;
  }
  BigInt base;
  VELT_TRY(base.status());
  for (const std::uint32_t b : kMillerRabinBases) {
    mp_set_u32(base.get(), b);
    mp_bool passed = MP_NO;
    VELT_TRY(MpStatus(mp_prime_miller_rabin(a, base.get(), &passed)));
    if (passed != MP_YES) return STATUS_OK;
  }
  prime = true;
  return STATUS_OK;
}

CryptStatus RandomPrime(const char* seed, std::int32_t length, RandomSource source,
                        BigInt& prime) noexcept {
  if (length < 2 || length > 512) return STATUS_BAD_SIZE;
  const auto size = static_cast<std::uint32_t>(length);
  WipedBuffer candidate(size);
  if (!candidate.ok()) return STATUS_NO_MEMORY;
  std::memset(candidate.data(), 0, size);

  // The generator's seed text for every draw: the fixed seed, then the fresh
  // bytes in hexadecimal, then a NUL.
  const std::size_t seed_length = TextLength(seed);
  WipedBuffer draw_seed(seed_length + 2 * kFreshBytes + 1);
  if (!draw_seed.ok()) return STATUS_NO_MEMORY;
  std::memcpy(draw_seed.data(), seed, seed_length);

  std::uint8_t fresh[kFreshBytes];
  for (;;) {
    const bool drawn = source(fresh, sizeof fresh);
    if (drawn) HexEncode(fresh, sizeof fresh, draw_seed.chars() + seed_length);
    SecureWipe(fresh, sizeof fresh);
    if (!drawn) return STATUS_INVALID_VALUE;
    VELT_TRY(RandomBytes(draw_seed.chars(), size, candidate.data()));

    candidate.data()[0] |= 0xC0;
    candidate.data()[size - 1] |= 0x01;
    VELT_TRY(ReadBigEndian(prime, candidate.data(), size));
    bool is_prime = false;
    VELT_TRY(IsProbablePrime(prime, is_prime));
    if (is_prime) return STATUS_OK;
  }
}

}  // namespace velt
