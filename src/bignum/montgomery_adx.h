// The row kernel with MULX and ADX: the low halves of the products are added
// to t along the carry flag (ADCX) and the high halves along the overflow
// flag (ADOX), two independent chains: first the limbs beyond whole quads one
// at a time, then four limbs per turn. The loops are counted with LEA and
// JRCXZ, which leave both flags alone.
#pragma once

#include "bignum/limb.h"

#if defined(__x86_64__) && !defined(VELT_LIMB32)

namespace velt {

// The body of one row, t[0..rest + 4 quads) += rdx * b[...], shared by the
// kernels below: on entry rcx holds the limbs beyond whole quads, CF and OF
// are clear and `carry` is zero; on exit t and b point past the row and
// `carry` holds the limb carried out. `quads` is read once, after the single
// limbs.
#define VELT_ADX_ROW_BODY               \
  "jrcxz 3f\n\t"                        \
  "4:\n\t"                              \
  "mulxq (%[b]), %[lo], %[hi]\n\t"      \
  "adcxq (%[t]), %[lo]\n\t"             \
  "adoxq %[carry], %[lo]\n\t"           \
  "movq %[lo], (%[t])\n\t"              \
  "movq %[hi], %[carry]\n\t"            \
  "leaq 8(%[b]), %[b]\n\t"              \
  "leaq 8(%[t]), %[t]\n\t"              \
  "leaq -1(%%rcx), %%rcx\n\t"           \
  "jrcxz 3f\n\t"                        \
  "jmp 4b\n\t"                          \
  "3:\n\t"                              \
  "movq %[quads], %%rcx\n\t"            \
  "jrcxz 2f\n\t"                        \
  "1:\n\t"                              \
  "mulxq (%[b]), %[lo], %[hi]\n\t"      \
  "adcxq (%[t]), %[lo]\n\t"             \
  "adoxq %[carry], %[lo]\n\t"           \
  "movq %[lo], (%[t])\n\t"              \
  "mulxq 8(%[b]), %[lo], %[carry]\n\t"  \
  "adcxq 8(%[t]), %[lo]\n\t"            \
  "adoxq %[hi], %[lo]\n\t"              \
  "movq %[lo], 8(%[t])\n\t"             \
  "mulxq 16(%[b]), %[lo], %[hi]\n\t"    \
  "adcxq 16(%[t]), %[lo]\n\t"           \
  "adoxq %[carry], %[lo]\n\t"           \
  "movq %[lo], 16(%[t])\n\t"            \
  "mulxq 24(%[b]), %[lo], %[carry]\n\t" \
  "adcxq 24(%[t]), %[lo]\n\t"           \
  "adoxq %[hi], %[lo]\n\t"              \
  "movq %[lo], 24(%[t])\n\t"            \
  "leaq 32(%[b]), %[b]\n\t"             \
  "leaq 32(%[t]), %[t]\n\t"             \
  "leaq -1(%%rcx), %%rcx\n\t"           \
  "jrcxz 2f\n\t"                        \
  "jmp 1b\n\t"                          \
  "2:\n\t"                              \
  "movl $0, %k[lo]\n\t"                 \
  "adcxq %[lo], %[carry]\n\t"           \
  "adoxq %[lo], %[carry]\n\t"

// t[0..n) += a * b[0..n); returns the limb carried out. Needs BMI2 and ADX.
inline Limb AdxRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept {
  std::size_t rest = n % 4;
  std::size_t quads = n / 4;
  Limb carry = 0;
  Limb lo, hi;
  __asm__ volatile("xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
                   VELT_ADX_ROW_BODY
                   : [t] "+r"(t), [b] "+r"(b),
                     "+c"(rest), [carry] "+r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
                   : "d"(a), [quads] "r"(quads)
                   : "cc", "memory");
  return carry;
}

// The reduction rows of a Montgomery product: for i = 0 .. n - 1, one
// multiple q m of the modulus, q = t[i] m_inverse, added at limb i clears it;
// each row's carry goes into t[i + n] with the carry of the row before.
// Returns the carry out of t[2n - 1]: the value is then t[n..2n) + that R.
// The rows run in one piece, so nothing between them waits on memory.
inline Limb AdxReduceRows(Limb* t, const Limb* m, std::size_t n, Limb m_inverse) noexcept {
  const std::size_t rest0 = n % 4;
  const std::size_t quads = n / 4;
  const std::size_t back = 8 * n - 8;  // from t[i + n] to t[i + 1]
  std::size_t rows = n;
  Limb top = 0, carry, lo, hi, q;
  const Limb* b;
  std::size_t count;
  __asm__ volatile(
      "5:\n\t"
      "movq (%[t]), %%rdx\n\t"
      "imulq %[minv], %%rdx\n\t"
      "movq %[m], %[b]\n\t"
      "movq %[rest0], %%rcx\n\t"
      "xorl %k[carry], %k[carry]\n\t"  // clears CF and OF
      VELT_ADX_ROW_BODY
      // t[i + n] += carry + top; the carry out becomes top.
      "xorl %k[lo], %k[lo]\n\t"
      "addq (%[t]), %[carry]\n\t"
      "adcq $0, %[lo]\n\t"
      "addq %[top], %[carry]\n\t"
      "adcq $0, %[lo]\n\t"
      "movq %[carry], (%[t])\n\t"
      "movq %[lo], %[top]\n\t"
      "subq %[back], %[t]\n\t"
      "decq %[rows]\n\t"
      "jnz 5b\n\t"
      : [t] "+r"(t), [b] "=&r"(b),
        "=&c"(count), [carry] "=&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi),
        "=&d"(q), [top] "+r"(top), [rows] "+r"(rows)
      : [m] "m"(m), [minv] "m"(m_inverse), [rest0] "m"(rest0), [quads] "m"(quads), [back] "m"(back)
      : "cc", "memory");
  return top;
}

// t = 2t + the squares a[i]^2 on the diagonal, over the 2n limbs of t: the
// doubling along the carry flag, the squares along the overflow flag.
inline void AdxDoubleAndAddSquares(Limb* t, const Limb* a, std::size_t n) noexcept {
  Limb lo, hi, x0, x1;
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
      "1:\n\t"
      "movq (%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "movq (%[t]), %[x0]\n\t"
      "movq 8(%[t]), %[x1]\n\t"
      "adcxq %[x0], %[x0]\n\t"
      "adcxq %[x1], %[x1]\n\t"
      "adoxq %[lo], %[x0]\n\t"
      "adoxq %[hi], %[x1]\n\t"
      "movq %[x0], (%[t])\n\t"
      "movq %[x1], 8(%[t])\n\t"
      "leaq 8(%[a]), %[a]\n\t"
      "leaq 16(%[t]), %[t]\n\t"
      "leaq -1(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      : [t] "+r"(t), [a] "+r"(a), [n] "+c"(n), [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0),
        [x1] "=&r"(x1)
      :
      : "rdx", "cc", "memory");
}

// One group of four limbs of a row: [r0..r3] (loaded from t at `tp`) plus
// rdx times the four limbs at `src` plus the carry limb `c`, with the limb
// carried out left in `c`. The low halves of the products go along the carry
// flag, the high halves (one limb up) along the overflow flag; both flags end
// clear, because the carry out never exceeds one limb.
#define VELT_ADX_GROUP(src, c)        \
  "xorl %k[lo], %k[lo]\n\t"           \
  "adoxq %[" c                        \
  "], %[r0]\n\t"                      \
  "mulxq 0(%[" src                    \
  "]), %[lo], %[hi]\n\t"              \
  "adcxq %[lo], %[r0]\n\t"            \
  "adoxq %[hi], %[r1]\n\t"            \
  "mulxq 8(%[" src                    \
  "]), %[lo], %[hi]\n\t"              \
  "adcxq %[lo], %[r1]\n\t"            \
  "adoxq %[hi], %[r2]\n\t"            \
  "mulxq 16(%[" src                   \
  "]), %[lo], %[hi]\n\t"              \
  "adcxq %[lo], %[r2]\n\t"            \
  "adoxq %[hi], %[r3]\n\t"            \
  "mulxq 24(%[" src "]), %[lo], %[" c \
  "]\n\t"                             \
  "adcxq %[lo], %[r3]\n\t"            \
  "movl $0, %k[lo]\n\t"               \
  "adcxq %[lo], %[" c                 \
  "]\n\t"                             \
  "adoxq %[lo], %[" c "]\n\t"

#define VELT_ADX_LOAD_GROUP   \
  "movq 0(%[tp]), %[r0]\n\t"  \
  "movq 8(%[tp]), %[r1]\n\t"  \
  "movq 16(%[tp]), %[r2]\n\t" \
  "movq 24(%[tp]), %[r3]\n\t"

// A whole Montgomery product with the reduction folded into the rows: for
// each limb a[i], t = (t + a[i] b + q m) / 2^64 with q = (t + a[i] b) m_inverse
// mod 2^64, both rows of four limbs at a time in registers, so that each limb
// of t is loaded and stored once per step. t holds n limbs, zero on entry,
// and receives the value below m + b; the limb above it (0 or 1) is returned.
// n is a multiple of 4. Needs BMI2 and ADX.
inline Limb AdxMontgomeryRows(Limb* t, const Limb* a, const Limb* b, const Limb* m, std::size_t n,
                              Limb m_inverse) noexcept {
  struct Slots {
    const Limb* a;       // 0: the next limb of a
    Limb q;              // 8
    Limb m_inverse;      // 16
    Limb top;            // 24: the limb above t
    std::size_t rows;    // 32: rows left
    std::size_t groups;  // 40: groups after the first
    std::size_t left;    // 48: groups left in this row
    const Limb* b;       // 56
    const Limb* m;       // 64
    Limb* t;             // 72
    Limb ai;             // 80: this row's limb of a
  } s = {a, 0, m_inverse, 0, n, n / 4 - 1, 0, b, m, t, 0};
  Limb r0, r1, r2, r3, lo, hi, c1, c2, dx;
  const Limb *bp, *mp;
  Limb* tp;
  __asm__ volatile(
      "10:\n\t"
      "movq 56(%[s]), %[bp]\n\t"
      "movq 64(%[s]), %[mp]\n\t"
      "movq 72(%[s]), %[tp]\n\t"
      "movq 0(%[s]), %[lo]\n\t"
      "movq (%[lo]), %%rdx\n\t"
      "leaq 8(%[lo]), %[lo]\n\t"
      "movq %[lo], 0(%[s])\n\t"
      "movq %%rdx, 80(%[s])\n\t"
      "xorl %k[c1], %k[c1]\n\t"
      "xorl %k[c2], %k[c2]\n\t"
      VELT_ADX_LOAD_GROUP
      VELT_ADX_GROUP("bp", "c1")
      // q clears the lowest limb.
      "movq %[r0], %%rdx\n\t"
      "imulq 16(%[s]), %%rdx\n\t"
      "movq %%rdx, 8(%[s])\n\t"
      VELT_ADX_GROUP("mp", "c2")
      "movq %[r1], 0(%[tp])\n\t"
      "movq %[r2], 8(%[tp])\n\t"
      "movq %[r3], 16(%[tp])\n\t"
      "leaq 32(%[bp]), %[bp]\n\t"
      "leaq 32(%[mp]), %[mp]\n\t"
      "leaq 32(%[tp]), %[tp]\n\t"
      "movq 40(%[s]), %[lo]\n\t"
      "movq %[lo], 48(%[s])\n\t"
      "testq %[lo], %[lo]\n\t"
      "jz 30f\n\t"
      "20:\n\t"
      "movq 80(%[s]), %%rdx\n\t"
      VELT_ADX_LOAD_GROUP
      VELT_ADX_GROUP("bp", "c1")
      "movq 8(%[s]), %%rdx\n\t"
      VELT_ADX_GROUP("mp", "c2")
      "movq %[r0], -8(%[tp])\n\t"
      "movq %[r1], 0(%[tp])\n\t"
      "movq %[r2], 8(%[tp])\n\t"
      "movq %[r3], 16(%[tp])\n\t"
      "leaq 32(%[bp]), %[bp]\n\t"
      "leaq 32(%[mp]), %[mp]\n\t"
      "leaq 32(%[tp]), %[tp]\n\t"
      "decq 48(%[s])\n\t"
      "jnz 20b\n\t"
      // The top limb: what was above t plus both carries.
      "30:\n\t"
      "xorl %k[lo], %k[lo]\n\t"
      "addq %[c2], %[c1]\n\t"
      "adcq $0, %[lo]\n\t"
      "addq 24(%[s]), %[c1]\n\t"
      "adcq $0, %[lo]\n\t"
      "movq %[c1], -8(%[tp])\n\t"
      "movq %[lo], 24(%[s])\n\t"
      "decq 32(%[s])\n\t"
      "jnz 10b\n\t"
      : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [lo] "=&r"(lo),
        [hi] "=&r"(hi), [c1] "=&r"(c1), [c2] "=&r"(c2), "=&d"(dx), [bp] "=&r"(bp),
        [mp] "=&r"(mp), [tp] "=&r"(tp)
      : [s] "r"(&s)
      : "cc", "memory");
  return s.top;
}

#undef VELT_ADX_GROUP
#undef VELT_ADX_LOAD_GROUP

#undef VELT_ADX_ROW_BODY

}  // namespace velt

#endif
