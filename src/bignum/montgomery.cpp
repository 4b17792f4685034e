#include "bignum/montgomery.h"

#include "bignum/montgomery_adx.h"
#include "bignum/montgomery_digits.h"
#include "support/wipe.h"

namespace velt {

Limb PortableRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept {
  Limb carry = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const WideLimb p = static_cast<WideLimb>(a) * b[j] + t[j] + carry;
    t[j] = LowLimb(p);
    carry = HighLimb(p);
  }
  return carry;
}

Limb SubtractLimbs(Limb* r, const Limb* a, const Limb* b, std::size_t n) noexcept {
  Limb borrow = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WideLimb d = static_cast<WideLimb>(a[i]) - b[i] - borrow;
    r[i] = LowLimb(d);
    borrow = HighLimb(d) & 1;
  }
  return borrow;
}

void SelectLimbs(Limb* r, Limb mask, const Limb* a, const Limb* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = (a[i] & mask) | (b[i] & ~mask);
}

namespace {

// r = t / R mod m for the 2n-limb t below m R: one multiple of m per low limb
// clears it, then one subtraction of m by masks. t is overwritten.
using Row = Limb (*)(Limb*, const Limb*, std::size_t, Limb) noexcept;

template <Row RowOf>
void Reduce(const Montgomery& mont, Limb* r, Limb* t) noexcept {
  const std::size_t n = mont.n;
  Limb top = 0;  // what runs past t[i + n], carried into t[i + 1 + n]
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if constexpr (RowOf == &AdxRow) {
    top = AdxReduceRows(t, mont.m, n, mont.m_inverse);
  } else
#endif
  {
    for (std::size_t i = 0; i < n; ++i) {
      const Limb q = t[i] * mont.m_inverse;
      const Limb c = RowOf(t + i, mont.m, n, q);
      const WideLimb s = static_cast<WideLimb>(t[i + n]) + c + top;
      t[i + n] = LowLimb(s);
      top = HighLimb(s);
    }
  }
  // The value is t[n..2n) + top R, below 2m.
  const Limb borrow = SubtractLimbs(t, t + n, mont.m, n);
  SelectLimbs(r, LimbMask(top | (borrow ^ 1)), t, t + n, n);
}

// The constants of the powers on 52-bit digits, on the path that has them.
void SetupDigits(Montgomery& mont) noexcept {
#if VELT_DIGITS
  if (mont.ifma) digits::Setup(mont);
#else
  (void)mont;
#endif
}

// a = 2a mod m for a < m.
void DoubleModulo(const Montgomery& mont, Limb* a, Limb* scratch) noexcept {
  AddModulo(mont, a, a, a, scratch);
}

void ZeroLimbs(Limb* r, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = 0;
}

void CopyLimbs(Limb* r, const Limb* a, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) r[i] = a[i];
}

// r = table[index], reading every entry; 16 bytes at a time (the compiler's
// vector type: SSE2 registers on x86) over the whole limbs of two.
void ReadEntry(Limb* r, const Limb* table, std::size_t entries, std::size_t n,
               unsigned index) noexcept {
  typedef Limb Pair __attribute__((vector_size(2 * sizeof(Limb))));
  const std::size_t pairs = n / 2;
  ZeroLimbs(r, n);
  for (std::size_t e = 0; e < entries; ++e) {
    const Limb mask = LimbZeroMask(static_cast<Limb>(e ^ index));
    const Pair masks = {mask, mask};
    const Limb* entry = table + e * n;
    for (std::size_t i = 0; i < pairs; ++i) {
      Pair a, b;
      __builtin_memcpy(&a, entry + 2 * i, sizeof a);
      __builtin_memcpy(&b, r + 2 * i, sizeof b);
      b |= a & masks;
      __builtin_memcpy(r + 2 * i, &b, sizeof b);
    }
    if (n % 2 != 0) r[n - 1] |= entry[n - 1] & mask;
  }
}

// t = 2t + the squares a[i]^2 on the diagonal, for the 2n-limb sum t of the
// products a[i] a[j] with i < j (below R^2 / 2, so doubling loses no bit).
// N fixes the width (the loop then unrolls); 0 takes n.
template <std::size_t N>
void DoubleAndAddSquares(Limb* t, const Limb* a, std::size_t n) noexcept {
  if constexpr (N != 0) n = N;
  Limb shifted_out = 0, carry = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < n; ++i) {
    const Limb lo = t[2 * i], hi = t[2 * i + 1];
    const Limb lo2 = static_cast<Limb>((lo << 1) | shifted_out);
    const Limb hi2 = static_cast<Limb>((hi << 1) | (lo >> (kLimbBits - 1)));
    shifted_out = hi >> (kLimbBits - 1);
    const WideLimb square = static_cast<WideLimb>(a[i]) * a[i];
    const WideLimb s0 = static_cast<WideLimb>(lo2) + LowLimb(square) + carry;
    const WideLimb s1 = static_cast<WideLimb>(hi2) + HighLimb(square) + HighLimb(s0);
    t[2 * i] = LowLimb(s0);
    t[2 * i + 1] = LowLimb(s1);
    carry = HighLimb(s1);
  }
}

// Products of a few limbs, unrolled for their count: at these widths the
// calls and loop control of the row kernels cost more than the products.
template <std::size_t N>
void ReduceFixed(const Montgomery& mont, Limb* r, Limb* t) noexcept {
  Limb top = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < N; ++i) {
    const Limb q = t[i] * mont.m_inverse;
    Limb c = 0;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) {
      const WideLimb p = static_cast<WideLimb>(q) * mont.m[j] + t[i + j] + c;
      t[i + j] = LowLimb(p);
      c = HighLimb(p);
    }
    const WideLimb s = static_cast<WideLimb>(t[i + N]) + c + top;
    t[i + N] = LowLimb(s);
    top = HighLimb(s);
  }
  Limb borrow = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < N; ++i) {
    const WideLimb d = static_cast<WideLimb>(t[N + i]) - mont.m[i] - borrow;
    t[i] = LowLimb(d);
    borrow = HighLimb(d) & 1;
  }
  const Limb mask = LimbMask(top | (borrow ^ 1));
#pragma GCC unroll 8
  for (std::size_t i = 0; i < N; ++i) r[i] = (t[i] & mask) | (t[N + i] & ~mask);
}

template <std::size_t N>
void MultiplyFixed(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b,
                   Limb* t) noexcept {
#pragma GCC unroll 16
  for (std::size_t i = 0; i < 2 * N; ++i) t[i] = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i < N; ++i) {
    Limb c = 0;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) {
      const WideLimb p = static_cast<WideLimb>(a[i]) * b[j] + t[i + j] + c;
      t[i + j] = LowLimb(p);
      c = HighLimb(p);
    }
    t[i + N] = c;
  }
  ReduceFixed<N>(mont, r, t);
}

template <std::size_t N>
void SquareFixed(const Montgomery& mont, Limb* r, const Limb* a, Limb* t) noexcept {
#pragma GCC unroll 16
  for (std::size_t i = 0; i < 2 * N; ++i) t[i] = 0;
#pragma GCC unroll 8
  for (std::size_t i = 0; i + 1 < N; ++i) {
    Limb c = 0;
#pragma GCC unroll 8
    for (std::size_t j = i + 1; j < N; ++j) {
      const WideLimb p = static_cast<WideLimb>(a[i]) * a[j] + t[i + j] + c;
      t[i + j] = LowLimb(p);
      c = HighLimb(p);
    }
    t[i + N] = c;
  }
  DoubleAndAddSquares<N>(t, a, N);
  ReduceFixed<N>(mont, r, t);
}

// The general products, on the rows of one kernel.
template <Row RowOf>
void MultiplyRows(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b, Limb* t) noexcept {
  const std::size_t n = mont.n;
  ZeroLimbs(t, 2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) t[i + n] = RowOf(t + i, b, n, a[i]);
  Reduce<RowOf>(mont, r, t);
}

template <Row RowOf>
void SquareRows(const Montgomery& mont, Limb* r, const Limb* a, Limb* t) noexcept {
  const std::size_t n = mont.n;
  ZeroLimbs(t, 2 * n + 1);
  // The products a[i] a[j] with i < j, once each.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    t[i + n] = RowOf(t + 2 * i + 1, a + i + 1, n - 1 - i, a[i]);
  }
  // Twice those (the sum is below R^2 / 2, so no bit is lost), plus the
  // squares a[i]^2 on the diagonal.
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if constexpr (RowOf == &AdxRow) {
    AdxDoubleAndAddSquares(t, a, n);
  } else {
    DoubleAndAddSquares<0>(t, a, n);
  }
#else
  DoubleAndAddSquares<0>(t, a, n);
#endif
  Reduce<RowOf>(mont, r, t);
}

}  // namespace

void LimbsFromBytes(Limb* limbs, std::size_t n, const std::uint8_t* bytes,
                    std::size_t size) noexcept {
  ZeroLimbs(limbs, n);
  for (std::size_t j = 0; j < size; ++j) {
    limbs[j / kLimbBytes] |= static_cast<Limb>(bytes[size - 1 - j]) << (8 * (j % kLimbBytes));
  }
}

void LimbsToBytes(std::uint8_t* bytes, std::size_t size, const Limb* limbs) noexcept {
  for (std::size_t j = 0; j < size; ++j) {
    bytes[size - 1 - j] =
        static_cast<std::uint8_t>(limbs[j / kLimbBytes] >> (8 * (j % kLimbBytes)));
  }
}

namespace {

// Everything the setup needs but the modulus: the path, the limb count, the
// modulus's limbs and -1/m mod 2^kLimbBits.
bool PrepareSetup(Montgomery& mont, const std::uint8_t* modulus, std::size_t size,
                  MontgomeryPath path) noexcept {
  if (size == 0 || size > kMontgomeryMaxBytes || (modulus[size - 1] & 1) == 0) return false;
  if (!Available(path)) return false;
  const MontgomeryPath resolved = Resolve(path);
  mont.adx = resolved == MontgomeryPath::kAdx || resolved == MontgomeryPath::kIfma;
  const std::size_t n = LimbsFor(size);
  // One limb stays on the limb products (the digits' R' needs two).
  mont.ifma = resolved == MontgomeryPath::kIfma && n >= 2;
  mont.n = n;
  LimbsFromBytes(mont.m, n, modulus, size);

  // -1/m mod 2^kLimbBits by Newton's iteration: m is its own inverse mod 8,
  // and each step doubles the bits that are right.
  Limb inverse = mont.m[0];
  for (int i = 0; i < 5; ++i) inverse *= 2 - mont.m[0] * inverse;
  mont.m_inverse = 0 - inverse;
  return true;
}

// hi:lo / d for hi < d: the quotient, and the remainder in `rest`. DIVQ on
// x86-64; the compiler's double-width division elsewhere.
Limb DivideWide(Limb hi, Limb lo, Limb d, Limb& rest) noexcept {
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  Limb q, r;
  __asm__("divq %[d]" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), [d] "r"(d) : "cc");
  rest = r;
  return q;
#else
  const WideLimb u = (static_cast<WideLimb>(hi) << kLimbBits) | lo;
  rest = LowLimb(u % d);
  return LowLimb(u / d);
#endif
}

unsigned LeadingZeros(Limb x) noexcept {  // x is not zero
  if constexpr (sizeof(Limb) == sizeof(unsigned long long)) {
    return static_cast<unsigned>(__builtin_clzll(x));
  } else {
    return static_cast<unsigned>(__builtin_clz(x));
  }
}

// Long division by a public divisor (Knuth's algorithm D). The divisor v
// (k >= 2 limbs) is shifted left until its top bit is set, and the dividend
// with it; v_negated = 2^(kLimbBits k) - v. All values here are public: they
// decide branches.
struct Division {
  Limb u[2 * kMontgomeryMaxLimbs + 2];  // the shifted dividend, then the remainder
  Limb v[kMontgomeryMaxLimbs];
  Limb v_negated[kMontgomeryMaxLimbs];
  std::size_t k = 0;
  unsigned shift = 0;
};

// Shifts the k-limb divisor (top limb not zero) and the `limbs`-limb dividend
// into `d` (the dividend may already be in d.u).
void PrepareDivision(Division& d, const Limb* u, std::size_t limbs, const Limb* v,
                     std::size_t k) noexcept {
  d.k = k;
  d.shift = LeadingZeros(v[k - 1]);
  const unsigned s = d.shift;
  auto shifted = [s](const Limb* a, std::size_t i) noexcept {
    const Limb low = i > 0 && s > 0 ? static_cast<Limb>(a[i - 1] >> (kLimbBits - s)) : Limb{0};
    return static_cast<Limb>(static_cast<Limb>(a[i] << s) | low);
  };
  Limb borrow = 0;
  for (std::size_t i = 0; i < k; ++i) {
    d.v[i] = shifted(v, i);
    const WideLimb negated = static_cast<WideLimb>(0) - d.v[i] - borrow;
    d.v_negated[i] = LowLimb(negated);
    borrow = HighLimb(negated) & 1;
  }
  // From the top down, so that u may be d.u itself.
  d.u[limbs] = s > 0 ? static_cast<Limb>(u[limbs - 1] >> (kLimbBits - s)) : Limb{0};
  for (std::size_t i = limbs; i-- > 0;) d.u[i] = shifted(u, i);
}

// The quotient digits at limbs `from` down to `to` of the dividend: after
// them u[to .. to + k) is the remainder of (the dividend >> kLimbBits to) by
// v, still shifted, and the limbs above it are zero. u[from + k] must not be
// above the divisor's top limb (it is zero, or what an earlier step left).
template <Row RowOf>
void DivisionSteps(Division& d, std::size_t from, std::size_t to) noexcept {
  const std::size_t k = d.k;
  const Limb v_top = d.v[k - 1], v_next = d.v[k - 2];
  for (std::size_t j = from + 1; j-- > to;) {
    Limb* w = d.u + j;
    const Limb top = w[k], next = w[k - 1], below = w[k - 2];
    // The estimate from the top two limbs, at most two too large; the next
    // limb of each brings it to at most one too large.
    Limb q, rest;
    bool rest_wide;  // rest >= 2^kLimbBits: the test below passes
    if (top == v_top) {
      q = ~Limb{0};
      rest = static_cast<Limb>(next + v_top);
      rest_wide = rest < v_top;
    } else {
      q = DivideWide(top, next, v_top, rest);
      rest_wide = false;
    }
    while (!rest_wide && static_cast<WideLimb>(q) * v_next >
                             ((static_cast<WideLimb>(rest) << kLimbBits) | below)) {
      --q;
      rest = static_cast<Limb>(rest + v_top);
      rest_wide = rest < v_top;
    }
    // w - q v, as w + q (2^(kLimbBits k) - v) with q 2^(kLimbBits k) taken
    // off the top limb: the result is in [-v, v), so its top limb is 0, or
    // all ones when q was one too large and v goes back.
    const Limb carry = RowOf(w, d.v_negated, k, q);
    if (static_cast<WideLimb>(carry) + top != q) {
      Limb c = 0;
      for (std::size_t i = 0; i < k; ++i) {
        const WideLimb s = static_cast<WideLimb>(w[i]) + d.v[i] + c;
        w[i] = LowLimb(s);
        c = HighLimb(s);
      }
    }
    w[k] = 0;
  }
}

// r = the k-limb remainder at u[at ..), shifted back; zeros up to n limbs.
void TakeRemainder(const Division& d, std::size_t at, Limb* r, std::size_t n) noexcept {
  const unsigned s = d.shift;
  const Limb* w = d.u + at;
  for (std::size_t i = 0; i < d.k; ++i) {
    const Limb high = s > 0 ? static_cast<Limb>(w[i + 1] << (kLimbBits - s)) : Limb{0};
    r[i] = static_cast<Limb>((w[i] >> s) | high);
  }
  ZeroLimbs(r + d.k, n - d.k);
}

// R mod m and R^2 mod m, W = kLimbBits n, R = 2^W, from one long division of
// 2^(2W) by the public modulus: halfway, when the n zero limbs below R are
// all that is left to bring down, the remainder is R mod m.
template <Row RowOf>
void PowersOfTwoByDivision(Montgomery& mont, Division& d) noexcept {
  const std::size_t n = mont.n;
  std::size_t k = n;
  while (mont.m[k - 1] == 0) --k;  // the modulus's own limbs; m is odd
  if (k == 1) {
    // One limb: the remainders one limb of the dividend at a time.
    const Limb divisor = mont.m[0];
    Limb r = 0;
    DivideWide(0, 1, divisor, r);
    for (std::size_t j = 2 * n; j-- > 0;) {
      DivideWide(r, 0, divisor, r);
      if (j == n) mont.one[0] = r;
    }
    ZeroLimbs(mont.one + 1, n - 1);
    mont.rr[0] = r;
    ZeroLimbs(mont.rr + 1, n - 1);
    return;
  }
  // 2^(2W): one limb of 1 above 2n zero limbs.
  ZeroLimbs(d.u, 2 * n);
  d.u[2 * n] = 1;
  PrepareDivision(d, d.u, 2 * n + 1, mont.m, k);
  DivisionSteps<RowOf>(d, 2 * n + 1 - k, n);
  TakeRemainder(d, n, mont.one, n);
  DivisionSteps<RowOf>(d, n - 1, 0);
  TakeRemainder(d, 0, mont.rr, n);
}

}  // namespace

bool MontgomerySetup(Montgomery& mont, const std::uint8_t* modulus, std::size_t size,
                     MontgomeryPath path) noexcept {
  if (!PrepareSetup(mont, modulus, size, path)) return false;
  Division d;
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if (mont.adx) {
    PowersOfTwoByDivision<AdxRow>(mont, d);
  } else
#endif
  {
    PowersOfTwoByDivision<PortableRow>(mont, d);
  }
  // Only the public modulus went through it; wiped all the same, as every
  // array of the engine is.
  WipeRecord(d);
  SetupDigits(mont);
  return true;
}

bool MontgomerySetupSecret(Montgomery& mont, const std::uint8_t* modulus, std::size_t size,
                           MontgomeryPath path) noexcept {
  if (!PrepareSetup(mont, modulus, size, path)) return false;
  const std::size_t n = mont.n;
  // The bit length of the modulus is public (key generation sets the top
  // bit of every candidate): it may decide loops; no other bit decides
  // anything.
  std::size_t bits = kLimbBits * n;
  while (bits > 0 && ((mont.m[(bits - 1) / kLimbBits] >> ((bits - 1) % kLimbBits)) & 1) == 0)
    --bits;
  struct {
    Limb scratch[kMontgomeryMaxLimbs];
    Limb t[MontgomeryProductScratch(kMontgomeryMaxLimbs)];
  } work;
  Limb* one = mont.one;
  ZeroLimbs(one, n);
  if (bits <= 1) {  // m = 1: every residue is 0
    ZeroLimbs(mont.rr, n);
    SetupDigits(mont);
    return true;
  }
  // R mod m: 2^(bits - 1) is below m; double it up to R.
  one[(bits - 1) / kLimbBits] = Limb{1} << ((bits - 1) % kLimbBits);
  for (std::size_t i = bits - 1; i < kLimbBits * n; ++i) DoubleModulo(mont, one, work.scratch);

  // R^2 mod m = R 2^W with W = kLimbBits n: from y = R 2^s, a Montgomery
  // square gives R 2^(2s) and a doubling R 2^(s + 1); W's bits from the top.
  Limb* y = mont.rr;
  CopyLimbs(y, one, n);
  const std::size_t w = kLimbBits * n;
  int top = static_cast<int>(8 * sizeof w) - 1;
  while (((w >> top) & 1) == 0) --top;
  DoubleModulo(mont, y, work.scratch);  // s = 1, the top bit of W
  for (int bit = top - 1; bit >= 0; --bit) {
    MontgomerySquare(mont, y, y, work.t);
    if ((w >> bit) & 1) DoubleModulo(mont, y, work.scratch);
  }
  WipeRecord(work);
  SetupDigits(mont);
  return true;
}

bool RemainderLimbs(Limb* r, const Limb* u, std::size_t u_limbs, const Limb* m, std::size_t k,
                    MontgomeryPath path) noexcept {
  if (k < 2 || k > kMontgomeryMaxLimbs || u_limbs < k || u_limbs > 2 * kMontgomeryMaxLimbs + 1 ||
      m[k - 1] == 0 || !Available(path)) {
    return false;
  }
  Division d;
  PrepareDivision(d, u, u_limbs, m, k);
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if (Resolve(path) == MontgomeryPath::kAdx) {
    DivisionSteps<AdxRow>(d, u_limbs - k, 0);
  } else
#endif
  {
    DivisionSteps<PortableRow>(d, u_limbs - k, 0);
  }
  TakeRemainder(d, 0, r, k);
  WipeRecord(d);
  return true;
}

void AddModulo(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b,
               Limb* scratch) noexcept {
  const std::size_t n = mont.n;
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WideLimb s = static_cast<WideLimb>(a[i]) + b[i] + carry;
    r[i] = LowLimb(s);
    carry = HighLimb(s);
  }
  const Limb borrow = SubtractLimbs(scratch, r, mont.m, n);
  SelectLimbs(r, LimbMask(carry | (borrow ^ 1)), scratch, r, n);
}

Limb EqualLimbs(const Limb* a, const Limb* b, std::size_t n) noexcept {
  Limb difference = 0;
  for (std::size_t i = 0; i < n; ++i) difference |= a[i] ^ b[i];
  return LimbZeroMask(difference);
}

Limb GreaterThanModulus(const Montgomery& mont, const Limb* a) noexcept {
  Limb borrow = 0;  // of m - a
  for (std::size_t i = 0; i < mont.n; ++i) {
    const WideLimb d = static_cast<WideLimb>(mont.m[i]) - a[i] - borrow;
    borrow = HighLimb(d) & 1;
  }
  return LimbMask(borrow);
}

void MontgomeryMultiply(const Montgomery& mont, Limb* r, const Limb* a, const Limb* b,
                        Limb* t) noexcept {
  const std::size_t n = mont.n;
  switch (n) {
    case 2:
      return MultiplyFixed<2>(mont, r, a, b, t);
    case 4:
      return MultiplyFixed<4>(mont, r, a, b, t);
    case 6:
      return MultiplyFixed<6>(mont, r, a, b, t);
    case 8:
      return MultiplyFixed<8>(mont, r, a, b, t);
    default:
      break;
  }
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if (mont.adx) return MultiplyRows<AdxRow>(mont, r, a, b, t);
#endif
  MultiplyRows<PortableRow>(mont, r, a, b, t);
}

void MontgomerySquare(const Montgomery& mont, Limb* r, const Limb* a, Limb* t) noexcept {
  const std::size_t n = mont.n;
  switch (n) {
    case 2:
      return SquareFixed<2>(mont, r, a, t);
    case 4:
      return SquareFixed<4>(mont, r, a, t);
    case 6:
      return SquareFixed<6>(mont, r, a, t);
    case 8:
      return SquareFixed<8>(mont, r, a, t);
    default:
      break;
  }
#if defined(__x86_64__) && !defined(VELT_LIMB32)
  if (mont.adx) return SquareRows<AdxRow>(mont, r, a, t);
#endif
  SquareRows<PortableRow>(mont, r, a, t);
}

unsigned PowerWindowBits(std::size_t n) noexcept {
  const std::size_t bits = n * kLimbBits;
  return bits >= 3072 ? 6 : bits >= 1024 ? 5 : 4;
}

std::size_t ModularPowerScratch(std::size_t n) noexcept {
  const std::size_t limbs =
      ((std::size_t{1} << PowerWindowBits(n)) + 2) * n + MontgomeryProductScratch(n);
#if VELT_DIGITS
  const std::size_t on_digits = digits::PowerScratch(n);
  return on_digits > limbs ? on_digits : limbs;
#else
  return limbs;
#endif
}

void ModularPower(const Montgomery& mont, Limb* r, const Limb* base, const std::uint8_t* exponent,
                  std::size_t exponent_size, Limb* scratch) noexcept {
#if VELT_DIGITS_IFMA
  if (mont.ifma) {
    return digits::Power(vec::kIfmaKernels, mont, r, base, exponent, exponent_size, scratch);
  }
#endif
  const std::size_t n = mont.n;
  const unsigned w = PowerWindowBits(n);
  const std::size_t entries = std::size_t{1} << w;
  Limb* table = scratch;
  Limb* acc = table + entries * n;
  Limb* pick = acc + n;
  Limb* t = pick + n;

  // table[i] = base^i in Montgomery form.
  CopyLimbs(table, mont.one, n);
  MontgomeryMultiply(mont, table + n, base, mont.rr, t);
  for (std::size_t i = 2; i < entries; ++i) {
    if (i % 2 == 0) {
      MontgomerySquare(mont, table + i * n, table + i / 2 * n, t);
    } else {
      MontgomeryMultiply(mont, table + i * n, table + (i - 1) * n, table + n, t);
    }
  }

  // Windows from the top; the first takes what is left over at the top.
  std::size_t at = 8 * exponent_size;
  CopyLimbs(acc, mont.one, n);
  if (at > 0) {
    const unsigned first = at % w != 0 ? static_cast<unsigned>(at % w) : w;
    at -= first;
    ReadEntry(acc, table, entries, n, WindowAt(exponent, exponent_size, at, first));
  }
  while (at > 0) {
    for (unsigned k = 0; k < w; ++k) MontgomerySquare(mont, acc, acc, t);
    at -= w;
    ReadEntry(pick, table, entries, n, WindowAt(exponent, exponent_size, at, w));
    MontgomeryMultiply(mont, acc, acc, pick, t);
  }
  // Out of Montgomery form: a product with 1.
  ZeroLimbs(pick, n);
  pick[0] = 1;
  MontgomeryMultiply(mont, r, acc, pick, t);
}

void PowerF4(const Montgomery& mont, Limb* r, const Limb* base, Limb* scratch) noexcept {
#if VELT_DIGITS_IFMA
  if (mont.ifma) return digits::PowerF4(vec::kIfmaKernels, mont, r, base);
#endif
  const std::size_t n = mont.n;
  Limb* t = scratch;
  Limb* x = scratch + MontgomeryProductScratch(n);
  MontgomeryMultiply(mont, x, base, mont.rr, t);  // base R
  for (int k = 0; k < 16; ++k) MontgomerySquare(mont, x, x, t);
  // base^65536 R times base, divided by R: base^65537 in plain form.
  MontgomeryMultiply(mont, r, x, base, t);
}

}  // namespace velt
