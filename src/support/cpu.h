// The CPU probe and the one shape of every instruction-set path.
//
// A primitive with more than one implementation has a path type of one shape:
//
//   enum class SHA512Path : std::uint8_t { kAuto, kPortable, kBmi2, kAvx, kAvx2 };
//
// and a table of the instruction sets each path needs, best path first, the
// portable path last (it needs nothing). The table is found from the type by
// the function PathTable(Path), declared beside the enum:
//
//   constexpr std::span<const PathNeeds<SHA512Path>> PathTable(SHA512Path) noexcept;
//
// The choice of a path is then a pure function of the CPU's feature flags
// (ChoosePath), tested with a table of flag sets; Available(path) asks the
// cached probe; Resolve(path) turns kAuto into the chosen path. Each
// instruction-set path lives in a file of its own (aes_ni.cpp,
// sha512_avx2.cpp, ...), compiled in every build: its functions carry
// VELT_TARGET(...) and its body stands inside #if VELT_X86 (or VELT_ARM64), so
// that other architectures compile it to nothing and never choose it.
#pragma once

#include <cstdint>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#define VELT_X86 1
#else
#define VELT_X86 0
#endif

#if defined(__aarch64__)
#define VELT_ARM64 1
#else
#define VELT_ARM64 0
#endif

// Compiles one function for the named instruction sets (GCC and clang), so
// that the rest of the library still runs on CPUs without them.
#if VELT_X86 || VELT_ARM64
#define VELT_TARGET(sets) __attribute__((target(sets)))
#else
#define VELT_TARGET(sets)
#endif

namespace velt {

// One bit per instruction set that some path needs. An x86 set counts only
// when the operating system saves its registers (AVX's upper halves).
using CpuFeatures = std::uint32_t;

namespace cpu {
inline constexpr CpuFeatures kSse2 = 1u << 0;
inline constexpr CpuFeatures kSsse3 = 1u << 1;
inline constexpr CpuFeatures kSse41 = 1u << 2;
inline constexpr CpuFeatures kAvx = 1u << 3;
inline constexpr CpuFeatures kAvx2 = 1u << 4;
inline constexpr CpuFeatures kBmi1 = 1u << 5;
inline constexpr CpuFeatures kBmi2 = 1u << 6;
inline constexpr CpuFeatures kAesNi = 1u << 7;
inline constexpr CpuFeatures kShaNi = 1u << 8;
// AVX-512 Foundation with the 128- and 256-bit forms (VL).
inline constexpr CpuFeatures kAvx512Vl = 1u << 9;
// The add-with-carry pair ADCX/ADOX (two carry chains), from leaf 7.
inline constexpr CpuFeatures kAdx = 1u << 10;
// AVX-512 IFMA (52-bit multiply-add), counted only with kAvx512Vl's state.
inline constexpr CpuFeatures kAvx512Ifma = 1u << 11;
// AArch64 (read from the kernel's hardware capabilities).
inline constexpr CpuFeatures kArmAes = 1u << 16;
inline constexpr CpuFeatures kArmSha2 = 1u << 17;
inline constexpr CpuFeatures kArmSha512 = 1u << 18;
}  // namespace cpu

// The x86 words the probe reads: CPUID leaf 1 (ECX, EDX), leaf 7 subleaf 0
// (EBX), and XCR0 (zero when the OS does not enable XGETBV).
struct X86CpuidWords {
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf1_edx = 0;
  std::uint32_t leaf7_ebx = 0;
  std::uint64_t xcr0 = 0;
};

// The feature flags those words report: a pure function, so that a table
// test can check it.
CpuFeatures X86Features(const X86CpuidWords& words) noexcept;

// The feature flags of AArch64's AT_HWCAP word.
CpuFeatures Arm64Features(unsigned long hwcap) noexcept;

// The flags of the CPU this process runs on, read once and kept (the first
// call probes; every later one returns the same value). Zero on an
// architecture without a probe: every primitive then runs its portable path.
CpuFeatures DetectedCpuFeatures() noexcept;

// One row of a path table: a path and every instruction set it needs.
template <typename Path>
struct PathNeeds {
  Path path;
  CpuFeatures needs;
  const char* name;
};

// The best path of the table that `features` can run: the first whose needs
// are all met. The table ends with the portable path.
template <typename Path>
constexpr Path ChoosePath(CpuFeatures features) noexcept {
  for (const PathNeeds<Path>& row : PathTable(Path{})) {
    if ((row.needs & ~features) == 0) return row.path;
  }
  return Path::kPortable;
}

// True when `path` can run on a CPU with `features`. kAuto always can.
template <typename Path>
constexpr bool PathRuns(Path path, CpuFeatures features) noexcept {
  if (path == Path::kAuto) return true;
  for (const PathNeeds<Path>& row : PathTable(Path{})) {
    if (row.path == path) return (row.needs & ~features) == 0;
  }
  return false;
}

// True when `path` can run on this CPU.
template <typename Path>
bool Available(Path path) noexcept {
  return PathRuns(path, DetectedCpuFeatures());
}

// The path a call takes: kAuto becomes the best path this CPU can run; any
// other path stands (the caller has checked Available).
template <typename Path>
Path Resolve(Path path) noexcept {
  return path == Path::kAuto ? ChoosePath<Path>(DetectedCpuFeatures()) : path;
}

// The name of a path in its table ("auto" for kAuto).
template <typename Path>
constexpr const char* PathName(Path path) noexcept {
  for (const PathNeeds<Path>& row : PathTable(Path{})) {
    if (row.path == path) return row.name;
  }
  return "auto";
}

}  // namespace velt
