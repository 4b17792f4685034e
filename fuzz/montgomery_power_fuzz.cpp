// The Montgomery engine's exponentiation against LibTomMath's mp_exptmod.
// Input: one byte choosing the modulus length (1 to 64 limbs) and the path,
// then the modulus (made odd), the base and the exponent, the last taking
// what is left (up to 8 bytes more than the modulus). Every result must be LibTomMath's, on every
// path.
#include <tommath.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bignum/montgomery.h"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& base,
                                   const std::uint8_t* exponent, std::size_t exponent_size,
                                   const std::vector<std::uint8_t>& modulus) {
  mp_int b, e, m, r;
  Require(mp_init_multi(&b, &e, &m, &r, nullptr) == MP_OKAY, "mp_init");
  Require(mp_from_ubin(&b, base.data(), base.size()) == MP_OKAY, "base");
  Require(mp_from_ubin(&e, exponent, exponent_size) == MP_OKAY, "exponent");
  Require(mp_from_ubin(&m, modulus.data(), modulus.size()) == MP_OKAY, "modulus");
  Require(mp_exptmod(&b, &e, &m, &r) == MP_OKAY, "mp_exptmod");
  // Modulo 1 every power is 0; LibTomMath answers 1 for a zero exponent
  // before it looks at the modulus. (No RSA block reaches this: a 1-bit
  // modulus has no room for a padded block.)
  if (mp_cmp_d(&m, 1) == MP_EQ) mp_zero(&r);
  std::vector<std::uint8_t> out(modulus.size());
  const std::size_t length = mp_ubin_size(&r);
  std::size_t written = 0;
  Require(mp_to_ubin(&r, out.data() + out.size() - length, length, &written) == MP_OKAY, "out");
  mp_clear_multi(&b, &e, &m, &r, nullptr);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t limbs = 1 + data[0] % velt::kMontgomeryMaxLimbs;
  const bool adx = (data[0] & 0x80) != 0;
  const std::size_t k = limbs * velt::kLimbBytes;
  if (size < 1 + 2 * k + 1) return 0;
  std::vector<std::uint8_t> modulus(data + 1, data + 1 + k), base(data + 1 + k, data + 1 + 2 * k);
  // Exponents up to a few bytes longer than the modulus: longer ones only
  // repeat the same windows and slow the search down.
  const std::uint8_t* exponent = data + 1 + 2 * k;
  const std::size_t exponent_size = std::min(size - 1 - 2 * k, k + 8);
  modulus[k - 1] |= 1;
  // The base may be at most the modulus (RSA refuses blocks above it).
  if (std::memcmp(base.data(), modulus.data(), k) > 0) base[0] = 0;
  if (std::memcmp(base.data(), modulus.data(), k) > 0) return 0;
  const auto path = adx && velt::Available(velt::MontgomeryPath::kAdx)
                        ? velt::MontgomeryPath::kAdx
                        : velt::MontgomeryPath::kPortable;
  velt::Montgomery mont;
  Require(velt::MontgomerySetup(mont, modulus.data(), k, path), "setup");
  std::vector<velt::Limb> x(mont.n), r(mont.n), scratch(velt::ModularPowerScratch(mont.n));
  velt::LimbsFromBytes(x.data(), mont.n, base.data(), k);
  velt::ModularPower(mont, r.data(), x.data(), exponent, exponent_size, scratch.data());
  std::vector<std::uint8_t> got(k);
  velt::LimbsToBytes(got.data(), k, r.data());
  Require(got == Expected(base, exponent, exponent_size, modulus), "power differs from mp_exptmod");
  return 0;
}
