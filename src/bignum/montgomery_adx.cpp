// The row kernel with MULX and ADX: the low halves of the products are added
// to t along the carry flag (ADCX) and the high halves along the overflow
// flag (ADOX), two independent chains, four limbs per turn. The loop is
// counted with LEA and JRCXZ, which leave both flags alone.
#include "bignum/montgomery.h"

#if defined(__x86_64__) && !defined(VELT_LIMB32)

namespace velt {

Limb AdxRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept {
  // The limbs beyond whole quads first, in plain C++; their carry enters the
  // chains.
  Limb carry = 0;
  const std::size_t rest = n % 4;
  for (std::size_t j = 0; j < rest; ++j) {
    const WideLimb p = static_cast<WideLimb>(a) * b[j] + t[j] + carry;
    t[j] = LowLimb(p);
    carry = HighLimb(p);
  }
  std::size_t quads = n / 4;
  if (quads == 0) return carry;
  t += rest;
  b += rest;
  Limb lo, hi, x;
  __asm__ volatile(
      "xorl %k[lo], %k[lo]\n\t"  // clears CF and OF
      "1:\n\t"
      "mulxq (%[b]), %[lo], %[hi]\n\t"
      "movq (%[t]), %[x]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[carry], %[lo]\n\t"
      "movq %[lo], (%[t])\n\t"
      "mulxq 8(%[b]), %[lo], %[carry]\n\t"
      "movq 8(%[t]), %[x]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[hi], %[lo]\n\t"
      "movq %[lo], 8(%[t])\n\t"
      "mulxq 16(%[b]), %[lo], %[hi]\n\t"
      "movq 16(%[t]), %[x]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[carry], %[lo]\n\t"
      "movq %[lo], 16(%[t])\n\t"
      "mulxq 24(%[b]), %[lo], %[carry]\n\t"
      "movq 24(%[t]), %[x]\n\t"
      "adcxq %[x], %[lo]\n\t"
      "adoxq %[hi], %[lo]\n\t"
      "movq %[lo], 24(%[t])\n\t"
      "leaq 32(%[b]), %[b]\n\t"
      "leaq 32(%[t]), %[t]\n\t"
      "leaq -1(%[quads]), %[quads]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl $0, %k[lo]\n\t"
      "adcxq %[lo], %[carry]\n\t"
      "adoxq %[lo], %[carry]\n\t"
      : [t] "+r"(t), [b] "+r"(b), [quads] "+c"(quads), [carry] "+r"(carry), [lo] "=&r"(lo),
        [hi] "=&r"(hi), [x] "=&r"(x)
      : "d"(a)
      : "cc", "memory");
  return carry;
}

}  // namespace velt

#endif
