#include "rsa/prime.h"

#include <array>
#include <cstring>
#include <iterator>

#include "bignum/declassify.h"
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

// The small primes in runs whose product fits in 32 bits: one remainder of
// the candidate by the product gives its remainders by every prime of the run
// (p divides the product, so a mod p = (a mod product) mod p). Remainders are
// taken by multiplications with the reciprocal (Barrett), never by division,
// whose time depends on its operands.
struct PrimeRun {
  std::uint32_t product;
  std::uint64_t reciprocal;    // floor(2^64 / product)
  std::uint16_t first, count;  // positions in kSmallPrimes
};

constexpr std::size_t kMaxRuns = kSmallPrimeCount;

struct PrimeRuns {
  std::array<PrimeRun, kMaxRuns> runs{};
  std::size_t count = 0;
};

constexpr PrimeRuns MakePrimeRuns() {
  PrimeRuns r;
  std::size_t i = 0;
  while (i < kSmallPrimes.size()) {
    std::uint64_t product = 1;
    PrimeRun run{1, 0, static_cast<std::uint16_t>(i), 0};
    while (i < kSmallPrimes.size() && product * kSmallPrimes[i] <= 0xFFFFFFFFu) {
      product *= kSmallPrimes[i];
      ++run.count;
      ++i;
    }
    run.product = static_cast<std::uint32_t>(product);
    run.reciprocal = SmallReciprocal(product);
    r.runs[r.count++] = run;
  }
  return r;
}

constexpr PrimeRuns kPrimeRuns = MakePrimeRuns();

constexpr std::array<std::uint64_t, kSmallPrimeCount> MakePrimeReciprocals() {
  std::array<std::uint64_t, kSmallPrimeCount> r{};
  for (std::size_t i = 0; i < kSmallPrimeCount; ++i) r[i] = SmallReciprocal(kSmallPrimes[i]);
  return r;
}

constexpr auto kPrimeReciprocals = MakePrimeReciprocals();

// The high 64 bits of a 128-bit product (from 32-bit halves where the
// compiler has no 128-bit integers).
std::uint64_t MulHigh64(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
#endif
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t low = a0 * b0, mid1 = a1 * b0, mid2 = a0 * b1;
  const std::uint64_t middle = (low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu);
  return a1 * b1 + (mid1 >> 32) + (mid2 >> 32) + (middle >> 32);
}

}  // namespace

// The estimate of the quotient is short by at most one, which one masked
// subtraction mends.
std::uint32_t SmallRemainder(std::uint64_t x, std::uint32_t d, std::uint64_t reciprocal) noexcept {
  const std::uint64_t r = x - MulHigh64(x, reciprocal) * d;  // below 2d
  const std::uint64_t less = r - d;
  const std::uint64_t keep = 0 - (less >> 63);  // all ones when r < d
  return static_cast<std::uint32_t>((r & keep) | (less & ~keep));
}

std::uint32_t BytesRemainder(const std::uint8_t* be, std::size_t size, std::uint32_t d) noexcept {
  const std::uint64_t reciprocal = SmallReciprocal(d);
  std::uint32_t r = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t piece = at == 0 && size % 4 != 0 ? size % 4 : 4;
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < piece; ++k) chunk = (chunk << 8) | be[at + k];
    at += piece;
    r = SmallRemainder((std::uint64_t{r} << (8 * piece)) | chunk, d, reciprocal);
  }
  return r;
}

bool DivisibleBySmallPrime(const std::uint8_t* be, std::size_t size) noexcept {
  std::uint32_t remainders[kMaxRuns] = {};
  // Horner's rule over 32-bit pieces from the top, every run at each piece.
  std::size_t at = 0;
  while (at < size) {
    const std::size_t piece = at == 0 && size % 4 != 0 ? size % 4 : 4;
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < piece; ++k) chunk = (chunk << 8) | be[at + k];
    at += piece;
    for (std::size_t r = 0; r < kPrimeRuns.count; ++r) {
      const PrimeRun& run = kPrimeRuns.runs[r];
      const std::uint64_t x = (std::uint64_t{remainders[r]} << (8 * piece)) | chunk;
      remainders[r] = SmallRemainder(x, run.product, run.reciprocal);
    }
  }
  std::uint32_t divisible = 0;
  for (std::size_t r = 0; r < kPrimeRuns.count; ++r) {
    const PrimeRun& run = kPrimeRuns.runs[r];
    for (std::size_t k = run.first; k < std::size_t{run.first} + run.count; ++k) {
      const std::uint32_t m = SmallRemainder(remainders[r], kSmallPrimes[k], kPrimeReciprocals[k]);
      divisible |= ((m | (0u - m)) >> 31) ^ 1;
    }
  }
  SecureWipe(remainders, sizeof remainders);
  Declassify(divisible);  // the verdict
  return divisible != 0;
}

bool CandidateIsProbablePrime(const std::uint8_t* be, std::size_t size) noexcept {
  if (DivisibleBySmallPrime(be, size)) return false;
  return MillerRabinPasses(be, size, kMillerRabinBases, std::size(kMillerRabinBases));
}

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
  const std::size_t size = mp_ubin_size(a);
  if (a->sign == MP_NEG) return STATUS_OK;
  WipedBuffer bytes(size);
  if (!bytes.ok()) return STATUS_NO_MEMORY;
  std::size_t written = 0;
  VELT_TRY(MpStatus(mp_to_ubin(a, bytes.data(), size, &written)));
  if (DivisibleBySmallPrime(bytes.data(), size)) return STATUS_OK;
  // Our own rounds up to the widest RSA prime, LibTomMath's beyond.
  if (size <= kMontgomeryMaxBytes) {
    prime = MillerRabinPasses(bytes.data(), size, kMillerRabinBases, std::size(kMillerRabinBases));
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

CryptStatus RandomPrimeBytes(const char* seed, std::int32_t length, RandomSource source,
                             std::uint8_t* prime) noexcept {
  if (length < 2 || length > 512) return STATUS_BAD_SIZE;
  const auto size = static_cast<std::uint32_t>(length);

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
    // The length is known: the secret digits are not searched for the NUL.
    VELT_TRY(RandomBytesOfLength(draw_seed.chars(), seed_length + 2 * kFreshBytes, size,
                                 ReadUtcClock(), prime));

    prime[0] |= 0xC0;
    prime[size - 1] |= 0x01;
    // Above 1619 (two top bits set, at least two bytes): the small primes
    // only divide it or not.
    if (CandidateIsProbablePrime(prime, size)) return STATUS_OK;
  }
}

CryptStatus RandomPrime(const char* seed, std::int32_t length, RandomSource source,
                        BigInt& prime) noexcept {
  if (length < 2 || length > 512) return STATUS_BAD_SIZE;
  const auto size = static_cast<std::uint32_t>(length);
  WipedBuffer candidate(size);
  if (!candidate.ok()) return STATUS_NO_MEMORY;
  VELT_TRY(RandomPrimeBytes(seed, length, source, candidate.data()));
  return ReadBigEndian(prime, candidate.data(), size);
}

}  // namespace velt
