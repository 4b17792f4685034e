// The dead stack: the bytes below a caller's frame, which the calls it made
// have left there. The scans clear it, make a call, copy it out and look for
// the call's secrets in it. kDepth is far more than key generation uses.
#pragma once

#include <tommath.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bignum/montgomery.h"

namespace velt_test {

inline constexpr std::size_t kDeadStackDepth = 256 * 1024;

// Zeroes kDeadStackDepth bytes below the caller's frame, so that whatever
// is found there later was written by the calls in between.
__attribute__((noinline)) inline void ClearDeadStack() {
  unsigned char area[kDeadStackDepth];
  std::memset(area, 0, sizeof area);
  __asm__ volatile("" : : "r"(area) : "memory");  // the stores stay
}

// Copies the dead stack below the caller's frame, byte by byte from the top
// down, into `out`, sized beforehand (by DeadStackBuffer) so that no call
// in between writes to the stack.
__attribute__((noinline, no_sanitize("address"))) inline void CopyDeadStack(
    std::vector<unsigned char>& out) {
  volatile unsigned char here = 0;
  const volatile unsigned char* top = &here;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = top[-static_cast<std::ptrdiff_t>(i) - 64];
}

// A buffer for CopyDeadStack: the cleared depth less a few pages for the
// frames that differ.
inline std::vector<unsigned char> DeadStackBuffer() {
  return std::vector<unsigned char>(kDeadStackDepth - 16384);
}

// p and q (big-endian, half of n's length each) from n, e = 65537 and d, for
// any d with e d = 1 mod lambda(n): e d - 1 = 2^t r; for a base g, the last
// square root of 1 in g^r, g^2r, ... that is not -1 shares a factor with n.
// Empty when it fails. (LibTomMath: it is there in every build.)
inline std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> FactorModulus(
    const std::string& n_hex, const std::string& d_hex) {
  mp_int n, d, k, g, x, y, n1;
  std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> pq;
  if (mp_init_multi(&n, &d, &k, &g, &x, &y, &n1, nullptr) != MP_OKAY) return pq;
  bool ok = mp_read_radix(&n, n_hex.c_str(), 16) == MP_OKAY &&
            mp_read_radix(&d, d_hex.c_str(), 16) == MP_OKAY && mp_mul_d(&d, 65537, &k) == MP_OKAY &&
            mp_sub_d(&k, 1, &k) == MP_OKAY && mp_sub_d(&n, 1, &n1) == MP_OKAY && !mp_iszero(&k);
  const int t = ok ? mp_cnt_lsb(&k) : 0;
  ok = ok && mp_div_2d(&k, t, &k, nullptr) == MP_OKAY;
  const std::size_t size = mp_ubin_size(&n) / 2;
  for (mp_digit base = 2; ok && base < 200 && pq.first.empty(); ++base) {
    mp_set(&g, base);
    ok = mp_exptmod(&g, &k, &n, &x) == MP_OKAY;
    for (int i = 0; ok && i < t; ++i) {
      ok = mp_sqrmod(&x, &n, &y) == MP_OKAY;
      if (ok && mp_cmp_d(&y, 1) == MP_EQ && mp_cmp_d(&x, 1) != MP_EQ && mp_cmp(&x, &n1) != MP_EQ) {
        std::size_t written = 0;
        ok = mp_sub_d(&x, 1, &x) == MP_OKAY && mp_gcd(&x, &n, &g) == MP_OKAY &&
             mp_div(&n, &g, &y, nullptr) == MP_OKAY && mp_ubin_size(&g) <= size &&
             mp_ubin_size(&y) <= size;
        if (ok) {
          pq.first.assign(size, 0);
          pq.second.assign(size, 0);
          ok = mp_to_ubin(&g, pq.first.data() + size - mp_ubin_size(&g), mp_ubin_size(&g),
                          &written) == MP_OKAY &&
               mp_to_ubin(&y, pq.second.data() + size - mp_ubin_size(&y), mp_ubin_size(&y),
                          &written) == MP_OKAY;
        }
        break;
      }
      mp_exch(&x, &y);
    }
  }
  mp_clear_multi(&n, &d, &k, &g, &x, &y, &n1, nullptr);
  if (!ok) pq = {};
  return pq;
}

// Whether an 8-byte piece of the prime, as big-endian bytes or as the limbs
// of the engine, lies in `stack` (read from the top down, so either byte
// order of a piece is looked for). The lowest limb is left out of the
// pieces, so that p - 1 is found as well.
inline bool HoldsPrime(const std::vector<unsigned char>& stack,
                       const std::vector<std::uint8_t>& prime) {
  std::vector<velt::Limb> limbs(velt::LimbsFor(prime.size()));
  velt::LimbsFromBytes(limbs.data(), limbs.size(), prime.data(), prime.size());
  const auto* limb_bytes = reinterpret_cast<const unsigned char*>(limbs.data());
  std::vector<unsigned char> forms[] = {
      {prime.begin(), prime.end() - 8},
      {limb_bytes + 8, limb_bytes + limbs.size() * sizeof(velt::Limb)},
  };
  for (auto& form : forms) {
    for (int order = 0; order < 2; ++order) {
      for (std::size_t at = 0; at + 8 <= form.size(); at += 8) {
        if (std::search(stack.begin(), stack.end(), form.begin() + static_cast<std::ptrdiff_t>(at),
                        form.begin() + static_cast<std::ptrdiff_t>(at + 8)) != stack.end()) {
          return true;
        }
      }
      std::reverse(form.begin(), form.end());
    }
  }
  return false;
}

}  // namespace velt_test
