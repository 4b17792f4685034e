#include "support/cpu.h"

#if VELT_X86
#include <cpuid.h>
#elif VELT_ARM64 && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace velt {

namespace {

constexpr bool Bit(std::uint64_t word, unsigned bit) noexcept {
  return ((word >> bit) & 1u) != 0;
}

#if VELT_X86
std::uint64_t ReadXcr0() noexcept {
  std::uint32_t eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (std::uint64_t{edx} << 32) | eax;
}

CpuFeatures Probe() noexcept {
  X86CpuidWords words;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  const auto top = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
  if (top >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    words.leaf1_ecx = ecx;
    words.leaf1_edx = edx;
    // OSXSAVE: the OS enables XGETBV and tells which registers it saves.
    if (Bit(ecx, 27)) words.xcr0 = ReadXcr0();
  }
  if (top >= 7 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) words.leaf7_ebx = ebx;
  return X86Features(words);
}
#elif VELT_ARM64 && defined(__linux__)
CpuFeatures Probe() noexcept {
  return Arm64Features(getauxval(AT_HWCAP));
}
#else
CpuFeatures Probe() noexcept {
  return 0;
}
#endif

}  // namespace

CpuFeatures X86Features(const X86CpuidWords& w) noexcept {
  CpuFeatures f = 0;
  if (Bit(w.leaf1_edx, 26)) f |= cpu::kSse2;
  if (Bit(w.leaf1_ecx, 9)) f |= cpu::kSsse3;
  if (Bit(w.leaf1_ecx, 19)) f |= cpu::kSse41;
  if (Bit(w.leaf1_ecx, 25)) f |= cpu::kAesNi;
  // AVX and AVX2 need the OS to save the XMM and YMM registers (XCR0 bits 1
  // and 2) as well as the CPU to have them.
  const bool ymm_saved = Bit(w.leaf1_ecx, 27) && (w.xcr0 & 6u) == 6u;
  if (ymm_saved && Bit(w.leaf1_ecx, 28)) {
    f |= cpu::kAvx;
    if (Bit(w.leaf7_ebx, 5)) f |= cpu::kAvx2;
    // AVX-512 needs the opmask and upper ZMM state saved too (XCR0 bits 5-7).
    if ((w.xcr0 & 0xE0u) == 0xE0u && Bit(w.leaf7_ebx, 16) && Bit(w.leaf7_ebx, 31)) {
      f |= cpu::kAvx512Vl;
      if (Bit(w.leaf7_ebx, 21)) f |= cpu::kAvx512Ifma;
    }
  }
  if (Bit(w.leaf7_ebx, 3)) f |= cpu::kBmi1;
  if (Bit(w.leaf7_ebx, 8)) f |= cpu::kBmi2;
  if (Bit(w.leaf7_ebx, 19)) f |= cpu::kAdx;
  if (Bit(w.leaf7_ebx, 29)) f |= cpu::kShaNi;
  return f;
}

CpuFeatures Arm64Features(unsigned long hwcap) noexcept {
  // Linux's HWCAP_AES (bit 3), HWCAP_SHA2 (bit 6) and HWCAP_SHA512 (bit 21).
  CpuFeatures f = 0;
  if (Bit(hwcap, 3)) f |= cpu::kArmAes;
  if (Bit(hwcap, 6)) f |= cpu::kArmSha2;
  if (Bit(hwcap, 21)) f |= cpu::kArmSha512;
  return f;
}

CpuFeatures DetectedCpuFeatures() noexcept {
  // Initialised once, on first use, by whichever thread comes first; the
  // others wait for it. Never written again.
  static const CpuFeatures features = Probe();
  return features;
}

}  // namespace velt
