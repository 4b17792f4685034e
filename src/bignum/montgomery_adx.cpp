// The row kernel with MULX and ADX: the low halves of the products are added
// to t along the carry flag (ADCX) and the high halves along the overflow
// flag (ADOX), two independent chains, two limbs per turn. The loop is
// counted with LEA and JRCXZ, which leave both flags alone.
#include "bignum/montgomery.h"

#if defined(__x86_64__) && !defined(VELT_LIMB32)

namespace velt {

Limb AdxRow(Limb* t, const Limb* b, std::size_t n, Limb a) noexcept {
  Limb carry = 0;
  if (n & 1) {
    // The odd first limb in plain C++; its high half enters the chains.
    const WideLimb p = static_cast<WideLimb>(a) * b[0] + t[0];
    t[0] = LowLimb(p);
    carry = HighLimb(p);
    ++t;
    ++b;
  }
  std::size_t pairs = n / 2;
  if (pairs == 0) return carry;
  Limb lo0, hi0, lo1;
  __asm__ volatile(
      "xorl %k[lo0], %k[lo0]\n\t"  // clears CF and OF
      "1:\n\t"
      "mulxq (%[b]), %[lo0], %[hi0]\n\t"
      "adcxq (%[t]), %[lo0]\n\t"
      "adoxq %[carry], %[lo0]\n\t"
      "movq %[lo0], (%[t])\n\t"
      "mulxq 8(%[b]), %[lo1], %[carry]\n\t"
      "adcxq 8(%[t]), %[lo1]\n\t"
      "adoxq %[hi0], %[lo1]\n\t"
      "movq %[lo1], 8(%[t])\n\t"
      "leaq 16(%[b]), %[b]\n\t"
      "leaq 16(%[t]), %[t]\n\t"
      "leaq -1(%[pairs]), %[pairs]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl $0, %k[lo0]\n\t"
      "adcxq %[lo0], %[carry]\n\t"
      "adoxq %[lo0], %[carry]\n\t"
      : [t] "+r"(t), [b] "+r"(b), [pairs] "+c"(pairs), [carry] "+r"(carry), [lo0] "=&r"(lo0),
        [hi0] "=&r"(hi0), [lo1] "=&r"(lo1)
      : "d"(a)
      : "cc", "memory");
  return carry;
}

}  // namespace velt

#endif
