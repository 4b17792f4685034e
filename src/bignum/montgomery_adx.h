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

#undef VELT_ADX_ROW_BODY

}  // namespace velt

#endif
