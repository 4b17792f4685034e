// The Montgomery engine on every path this CPU has, against OpenSSL: the
// set-up constants R mod m and R^2 mod m (both set-ups), the exponentiation
// and the power 65537.
// Input: one byte choosing the modulus length (1 to 64 limbs), one choosing
// the exponent's length, then the modulus (made odd), the base and the
// exponent. The exponent is 0 to 8 bytes long unless the second byte is
// 0xFF: every window is the same code, and an exponent as long as the
// modulus costs as much as dozens of short inputs. With 0xFF it is all that
// is left, up to 8 bytes more than the modulus.
#include <openssl/bn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bignum/montgomery.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

BIGNUM* FromBytes(const std::uint8_t* be, std::size_t size) {
  BIGNUM* b = BN_bin2bn(be, static_cast<int>(size), nullptr);
  Require(b != nullptr, "BN_bin2bn");
  return b;
}

Bytes ToBytes(const BIGNUM* b, std::size_t size) {
  Bytes out(size);
  Require(BN_bn2binpad(b, out.data(), static_cast<int>(size)) == static_cast<int>(size), "pad");
  return out;
}

Bytes LimbBytes(const velt::Limb* limbs, std::size_t n) {
  Bytes out(n * velt::kLimbBytes);
  velt::LimbsToBytes(out.data(), out.size(), limbs);
  return out;
}

struct Oracle {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *m, *r = BN_new();
  std::size_t k;
  Oracle(const Bytes& modulus) : m(FromBytes(modulus.data(), modulus.size())), k(modulus.size()) {}
  ~Oracle() {
    BN_free(m);
    BN_free(r);
    BN_CTX_free(ctx);
  }
  // 2^bits mod m.
  Bytes PowerOfTwo(int bits, std::size_t size) {
    BIGNUM* two = BN_new();
    Require(BN_set_bit(two, bits) == 1 && BN_mod(r, two, m, ctx) == 1, "2^bits mod m");
    BN_free(two);
    return ToBytes(r, size);
  }
  // base^exponent mod m; OpenSSL gives 0 modulo 1, as the engine does.
  Bytes Power(const Bytes& base, const std::uint8_t* exponent, std::size_t exponent_size) {
    BIGNUM* b = FromBytes(base.data(), base.size());
    BIGNUM* e = FromBytes(exponent, exponent_size);
    Require(BN_mod_exp(r, b, e, m, ctx) == 1, "BN_mod_exp");
    BN_free(b);
    BN_free(e);
    return ToBytes(r, k);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limbs = 1 + data[0] % velt::kMontgomeryMaxLimbs;
  const bool long_exponent = data[1] == 0xFF;
  const std::size_t k = limbs * velt::kLimbBytes;
  if (size < 2 + 2 * k) return 0;
  Bytes modulus(data + 2, data + 2 + k), base(data + 2 + k, data + 2 + 2 * k);
  const std::uint8_t* exponent = data + 2 + 2 * k;
  const std::size_t rest = size - 2 - 2 * k;
  const std::size_t exponent_size = std::min(rest, long_exponent ? k + 8 : data[1] % 9u);
  modulus[k - 1] |= 1;
  // The base may be at most the modulus (RSA refuses blocks above it).
  if (std::memcmp(base.data(), modulus.data(), k) > 0) base[0] = 0;
  if (std::memcmp(base.data(), modulus.data(), k) > 0) return 0;

  Oracle oracle(modulus);
  const Bytes expected = oracle.Power(base, exponent, exponent_size);
  const std::uint8_t f4[] = {0x01, 0x00, 0x01};
  const Bytes expected_f4 = oracle.Power(base, f4, sizeof f4);
  Bytes r_mod_m, rr_mod_m;
  for (const auto& row : velt::PathTable(velt::MontgomeryPath{})) {
    if (!velt::Available(row.path)) continue;
    velt::Montgomery mont, secret;
    Require(velt::MontgomerySetup(mont, modulus.data(), k, row.path), "setup");
    Require(velt::MontgomerySetupSecret(secret, modulus.data(), k, row.path), "secret setup");
    const std::size_t n = mont.n;
    if (r_mod_m.empty()) {
      const int w = static_cast<int>(velt::kLimbBits * n);
      r_mod_m = oracle.PowerOfTwo(w, n * velt::kLimbBytes);
      rr_mod_m = oracle.PowerOfTwo(2 * w, n * velt::kLimbBytes);
    }
    Require(LimbBytes(mont.one, n) == r_mod_m && LimbBytes(mont.rr, n) == rr_mod_m,
            "R mod m or R^2 mod m differs from OpenSSL's");
    Require(LimbBytes(secret.one, n) == r_mod_m && LimbBytes(secret.rr, n) == rr_mod_m,
            "the secret set-up's R mod m or R^2 mod m differs from OpenSSL's");

    std::vector<velt::Limb> x(n), r(n), scratch(velt::ModularPowerScratch(n));
    velt::LimbsFromBytes(x.data(), n, base.data(), k);
    velt::ModularPower(mont, r.data(), x.data(), exponent, exponent_size, scratch.data());
    Bytes got(k);
    velt::LimbsToBytes(got.data(), k, r.data());
    Require(got == expected, "power differs from BN_mod_exp");
    velt::PowerF4(mont, r.data(), x.data(), scratch.data());
    velt::LimbsToBytes(got.data(), k, r.data());
    Require(got == expected_f4, "power 65537 differs from BN_mod_exp");
  }
  return 0;
}
