#include "rsa/miller_rabin.h"

#include "support/wipe.h"

namespace velt {

namespace {

using Limb = std::uint64_t;
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

constexpr Limb Low(Wide w) noexcept {
  return static_cast<Limb>(w);
}
constexpr Limb High(Wide w) noexcept {
  return static_cast<Limb>(w >> 64);
}
#else
// Targets without a 128-bit integer (32-bit x86): the same arithmetic on a
// pair of limbs. Only the forms the rounds use: a limb widened, plus or minus
// a limb, and a widened limb times a limb.
struct Wide {
  Limb lo = 0, hi = 0;
  constexpr Wide() noexcept = default;
  constexpr explicit Wide(Limb x) noexcept : lo(x) {}
  constexpr Wide(Limb low, Limb high) noexcept : lo(low), hi(high) {}
  constexpr explicit operator Limb() const noexcept { return lo; }
};
constexpr Wide operator+(Wide a, Limb b) noexcept {
  const Limb lo = a.lo + b;
  return Wide(lo, a.hi + (lo < b ? 1 : 0));
}
constexpr Wide operator-(Wide a, Limb b) noexcept {
  return Wide(a.lo - b, a.hi - (a.lo < b ? 1 : 0));
}
// a.hi is zero here: a 64 x 64-bit product from four 32 x 32-bit ones.
constexpr Wide operator*(Wide a, Limb b) noexcept {
  const Limb a0 = a.lo & 0xFFFFFFFFu, a1 = a.lo >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const Limb p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const Limb middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return Wide((middle << 32) | (p00 & 0xFFFFFFFFu),
              p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32));
}
constexpr Limb Low(Wide w) noexcept {
  return w.lo;
}
constexpr Limb High(Wide w) noexcept {
  return w.hi;
}
#endif

// Everything one test needs, on the stack and wiped once at the end: the
// candidate is a secret prime whenever it passes.
template <std::size_t N>
struct Workspace {
  Limb n[N];            // the candidate
  Limb one[N];          // R mod n, R = 2^(64N): 1 in Montgomery form
  Limb minus_one[N];    // n - (R mod n): n - 1 in Montgomery form
  Limb base[N];         // the base in Montgomery form
  Limb y[N];            // the running power
  Limb scratch[N];      // a difference before it is kept
  Limb product[2 * N];  // a square before its reduction
  Limb n_inverse;       // -1/n mod 2^64
};

template <std::size_t N>
bool Equal(const Limb* a, const Limb* b) noexcept {
  Limb difference = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// r = a - b over N limbs; returns the borrow out.
template <std::size_t N>
Limb Subtract(Limb* r, const Limb* a, const Limb* b) noexcept {
  Limb borrow = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) {
    const Wide d = static_cast<Wide>(a[i]) - b[i] - borrow;
    r[i] = Low(d);
    borrow = High(d) & 1;
  }
  return borrow;
}

// a holds a value below 2n, plus `carry` * R; reduces it below n.
template <std::size_t N>
void ReduceOnce(Workspace<N>& w, Limb* a, Limb carry) noexcept {
  const Limb borrow = Subtract<N>(w.scratch, a, w.n);
  if (carry != 0 || borrow == 0) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i < N; ++i) a[i] = w.scratch[i];
  }
}

// a = 2a mod n, for a below n.
template <std::size_t N>
void Double(Workspace<N>& w, Limb* a) noexcept {
  const Limb carry = a[N - 1] >> 63;
#pragma GCC unroll 16
  for (std::size_t i = N - 1; i > 0; --i) a[i] = (a[i] << 1) | (a[i - 1] >> 63);
  a[0] <<= 1;
  ReduceOnce(w, a, carry);
}

// a = a + b mod n, for a and b below n.
template <std::size_t N>
void Add(Workspace<N>& w, Limb* a, const Limb* b) noexcept {
  Limb carry = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) {
    const Wide s = static_cast<Wide>(a[i]) + b[i] + carry;
    a[i] = Low(s);
    carry = High(s);
  }
  ReduceOnce(w, a, carry);
}

// r = x * b mod n for a small b >= 1, Horner over the bits of b; r and x
// must differ. In Montgomery form as well: (xR) * b = (xb)R.
template <std::size_t N>
void MultiplySmall(Workspace<N>& w, Limb* r, const Limb* x, std::uint32_t b) noexcept {
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) r[i] = x[i];
  int bit = 31 - __builtin_clz(b);
  while (--bit >= 0) {
    Double(w, r);
    if ((b >> bit) & 1) Add(w, r, x);
  }
}

// a = a^2 / R mod n (Montgomery squaring), for a below n.
template <std::size_t N>
void Square(Workspace<N>& w, Limb* a) noexcept {
  Limb* t = w.product;
// The products a[i] a[j] with i < j, once each.
#pragma GCC unroll 16
  for (std::size_t i = 0; i < 2 * N; ++i) t[i] = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i + 1 < N; ++i) {
    Limb carry = 0;
#pragma GCC unroll 16
    for (std::size_t j = i + 1; j < N; ++j) {
      const Wide p = static_cast<Wide>(a[i]) * a[j] + t[i + j] + carry;
      t[i + j] = Low(p);
      carry = High(p);
    }
    t[i + N] = carry;
  }
  // Twice those, plus the squares a[i]^2 on the diagonal. The off-diagonal
  // sum is below R^2 / 2, so doubling it loses no bit.
  Limb shifted_out = 0, carry = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) {
    const Limb lo = t[2 * i], hi = t[2 * i + 1];
    const Limb lo2 = (lo << 1) | shifted_out;
    const Limb hi2 = (hi << 1) | (lo >> 63);
    shifted_out = hi >> 63;
    const Wide square = static_cast<Wide>(a[i]) * a[i];
    const Wide s0 = static_cast<Wide>(lo2) + Low(square) + carry;
    const Wide s1 = static_cast<Wide>(hi2) + High(square) + High(s0);
    t[2 * i] = Low(s0);
    t[2 * i + 1] = Low(s1);
    carry = High(s1);
  }
  // Montgomery reduction: one multiple of n per low limb clears it; `top`
  // carries what runs past t[i + N] into the next step's t[i + 1 + N].
  Limb top = 0;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) {
    const Limb m = t[i] * w.n_inverse;
    Limb c = 0;
#pragma GCC unroll 16
    for (std::size_t j = 0; j < N; ++j) {
      const Wide p = static_cast<Wide>(m) * w.n[j] + t[i + j] + c;
      t[i + j] = Low(p);
      c = High(p);
    }
    const Wide s = static_cast<Wide>(t[i + N]) + c + top;
    t[i + N] = Low(s);
    top = High(s);
  }
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) a[i] = t[N + i];
  ReduceOnce(w, a, top);
}

template <std::size_t N>
bool Round(Workspace<N>& w, std::uint32_t b, std::size_t top_bit, std::size_t twos) noexcept {
  // y = b^d with n - 1 = d 2^twos: the bits of d are those of n - 1 from
  // `top_bit` down to bit `twos`; n - 1 differs from n in bit 0 only.
  MultiplySmall(w, w.base, w.one, b);
  Limb* y = w.y;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < N; ++i) y[i] = w.base[i];
  for (std::size_t bit = top_bit; bit-- > twos;) {
    Square(w, y);
    if ((w.n[bit / 64] >> (bit % 64)) & 1) {
      // The product array is free between squarings.
#pragma GCC unroll 16
      for (std::size_t i = 0; i < N; ++i) w.product[i] = y[i];
      MultiplySmall(w, y, w.product, b);
    }
  }
  if (Equal<N>(y, w.one) || Equal<N>(y, w.minus_one)) return true;
  for (std::size_t j = 1; j < twos; ++j) {
    Square(w, y);
    if (Equal<N>(y, w.minus_one)) return true;
    if (Equal<N>(y, w.one)) return false;
  }
  return false;
}

template <std::size_t N>
bool Run(const mp_int* candidate, const std::uint32_t* bases, std::size_t count) noexcept {
  Workspace<N> w{};
  // The digits, MP_DIGIT_BIT bits each, laid into 64-bit limbs.
  for (int i = 0; i < candidate->used; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * MP_DIGIT_BIT;
    const Limb digit = static_cast<Limb>(candidate->dp[i]);
    w.n[at / 64] |= digit << (at % 64);
    // The bits of the top digit past limb N are zero: the value fits.
    if (at % 64 + MP_DIGIT_BIT > 64 && at / 64 + 1 < N) {
      w.n[at / 64 + 1] |= digit >> (64 - at % 64);
    }
  }
  // -1/n mod 2^64 by Newton's iteration: n is its own inverse mod 8, and
  // each step doubles the bits that are right.
  Limb inverse = w.n[0];
  for (int i = 0; i < 5; ++i) inverse *= 2 - w.n[0] * inverse;
  w.n_inverse = 0 - inverse;

  // R mod n: R - n when n has the top bit of its N limbs set, else 1
  // doubled 64N times.
  if (w.n[N - 1] >> 63) {
    Limb zero[N] = {};
    Subtract<N>(w.one, zero, w.n);
  } else {
    w.one[0] = 1;
    for (std::size_t i = 0; i < 64 * N; ++i) Double(w, w.one);
  }
  Subtract<N>(w.minus_one, w.n, w.one);

  std::size_t top_bit = 64 * N - 1;
  while (((w.n[top_bit / 64] >> (top_bit % 64)) & 1) == 0) --top_bit;
  std::size_t twos = 1;  // n - 1 is even; n is at least 2^32 + 1
  while (((w.n[twos / 64] >> (twos % 64)) & 1) == 0) ++twos;

  bool passed = true;
  for (std::size_t k = 0; k < count && passed; ++k) passed = Round(w, bases[k], top_bit, twos);
  WipeRecord(w);
  return passed;
}

}  // namespace

bool FixedMillerRabin(const mp_int* candidate, const std::uint32_t* bases, std::size_t count,
                      bool& passed) noexcept {
  if (candidate->sign != MP_ZPOS || candidate->used == 0 || (candidate->dp[0] & 1) == 0) {
    return false;
  }
  const int bits = mp_count_bits(candidate);
  if (bits <= 32) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (bases[k] < 2) return false;
  }
  const auto limbs = static_cast<std::size_t>(bits + 63) / 64;
  if (limbs <= 1) {
    passed = Run<1>(candidate, bases, count);
  } else if (limbs <= 2) {
    passed = Run<2>(candidate, bases, count);
  } else if (limbs <= 4) {
    passed = Run<4>(candidate, bases, count);
  } else if (limbs <= 8) {
    passed = Run<8>(candidate, bases, count);
  } else if (limbs <= 16) {
    passed = Run<16>(candidate, bases, count);
  } else if (limbs <= kMillerRabinMaxLimbs) {
    passed = Run<32>(candidate, bases, count);
  } else {
    return false;
  }
  return true;
}

}  // namespace velt
