// The dead stack: the bytes below a caller's frame, which the calls it made
// have left there. The scans clear it, make a call, copy it out and look for
// the call's secrets in it. kDepth is far more than key generation uses.
#pragma once

#include <openssl/bn.h>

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
// Empty when it fails.
inline std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> FactorModulus(
    const std::string& n_hex, const std::string& d_hex) {
  BIGNUM *n = nullptr, *d = nullptr;
  BN_hex2bn(&n, n_hex.c_str());
  BN_hex2bn(&d, d_hex.c_str());
  BIGNUM *k = BN_new(), *g = BN_new(), *x = BN_new(), *y = BN_new(), *n1 = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  BN_set_word(k, 65537);
  BN_mul(k, k, d, ctx);
  BN_sub_word(k, 1);
  int t = 0;
  while (!BN_is_bit_set(k, t)) ++t;
  BN_rshift(k, k, t);
  BN_copy(n1, n);
  BN_sub_word(n1, 1);
  std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> pq;
  const int size = BN_num_bytes(n) / 2;
  for (unsigned long base = 2; base < 200 && pq.first.empty(); ++base) {
    BN_set_word(g, base);
    BN_mod_exp(x, g, k, n, ctx);
    for (int i = 0; i < t; ++i) {
      BN_mod_sqr(y, x, n, ctx);
      if (BN_is_one(y) && !BN_is_one(x) && BN_cmp(x, n1) != 0) {
        BN_sub_word(x, 1);
        BN_gcd(g, x, n, ctx);
        BN_div(y, nullptr, n, g, ctx);
        pq.first.resize(static_cast<std::size_t>(size));
        pq.second.resize(static_cast<std::size_t>(size));
        BN_bn2binpad(g, pq.first.data(), size);
        BN_bn2binpad(y, pq.second.data(), size);
        break;
      }
      std::swap(x, y);
    }
  }
  for (BIGNUM* b : {n, d, k, g, x, y, n1}) BN_free(b);
  BN_CTX_free(ctx);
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
