// The row kernel with MULX and ADX: the low halves of the products are added
// to t along the carry flag (ADCX) and the high halves along the overflow
// flag (ADOX), two independent chains: first the limbs beyond whole quads one
// at a time, then four limbs per turn. The loops are counted with LEA and
// JRCXZ, which leave both flags alone.
#pragma once

#include "bignum/limb.h"

#if defined(__x86_64__) && !defined(VELT_LIMB32)

namespace velt {

// t[0..n) += a * b[0..n); returns the limb carried out. Needs BMI2 and ADX.
inline Limb AdxRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept {
  // The limbs beyond whole quads one at a time first, then the quads; both
  // on the same two chains.
  std::size_t rest = n % 4;
  std::size_t quads = n / 4;
  Limb carry = 0;
  Limb lo, hi, x;
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
      "jrcxz 3f\n\t"
      "4:\n\t"
      "movq (%[t]), %[x]\n\t"
      "mulxq (%[b]), %[lo], %[hi]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[carry], %[lo]\n\t"
      "movq %[lo], (%[t])\n\t"
      "movq %[hi], %[carry]\n\t"
      "leaq 8(%[b]), %[b]\n\t"
      "leaq 8(%[t]), %[t]\n\t"
      "leaq -1(%[rest]), %[rest]\n\t"
      "jrcxz 3f\n\t"
      "jmp 4b\n\t"
      "3:\n\t"
      "movq %[quads], %[rest]\n\t"
      "jrcxz 2f\n\t"
      "1:\n\t"
      "movq (%[t]), %[x]\n\t"
      "mulxq (%[b]), %[lo], %[hi]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[carry], %[lo]\n\t"
      "movq %[lo], (%[t])\n\t"
      "movq 8(%[t]), %[x]\n\t"
      "mulxq 8(%[b]), %[lo], %[carry]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[hi], %[lo]\n\t"
      "movq %[lo], 8(%[t])\n\t"
      "movq 16(%[t]), %[x]\n\t"
      "mulxq 16(%[b]), %[lo], %[hi]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[carry], %[lo]\n\t"
      "movq %[lo], 16(%[t])\n\t"
      "movq 24(%[t]), %[x]\n\t"
      "mulxq 24(%[b]), %[lo], %[carry]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[hi], %[lo]\n\t"
      "movq %[lo], 24(%[t])\n\t"
      "leaq 32(%[b]), %[b]\n\t"
      "leaq 32(%[t]), %[t]\n\t"
      "leaq -1(%[rest]), %[rest]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl $0, %k[lo]\n\t"
      "adcxq %[lo], %[carry]\n\t"
      "adoxq %[lo], %[carry]\n\t"
      : [t] "+r"(t), [b] "+r"(b), [rest] "+c"(rest), [carry] "+r"(carry), [lo] "=&r"(lo),
        [hi] "=&r"(hi), [x] "=&r"(x)
      : "d"(a), [quads] "r"(quads)
      : "cc", "memory");
  return carry;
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

}  // namespace velt

#endif
