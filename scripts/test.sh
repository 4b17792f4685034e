#!/usr/bin/env bash
# Builds the library and runs the whole test suite, in stages:
#   test   the suite with warnings as errors, and the allocation sweep's table; with it the
#          hosts (Python, C# under mono, Free Pascal, Node over koffi), the README's snippets,
#          the install tree and the Debian packages
#   asan   the suite under AddressSanitizer + UndefinedBehaviorSanitizer, leaks checked
#   tsan   the concurrency tests under ThreadSanitizer
#   fuzz   every libFuzzer target for FUZZ_SECONDS (default 20) under ASan + UBSan
#   windows  Velt_Crypt.dll cross-built and its suite run under Wine (scripts/windows.sh),
#            added to the stages by --windows or VELT_TEST_WINDOWS=1
# With stage names as arguments only those run (scripts/test.sh test asan).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libgtest-dev libssl-dev binutils pkg-config python3 \
  python3-pip dpkg-dev file groff-base mono-mcs fp-compiler fp-units-rtl
# The Node host: Node and npm from Debian unless the machine has them already.
command -v node >/dev/null || scripts/deps.sh nodejs
command -v npm >/dev/null || scripts/deps.sh npm
jobs="$(nproc)"
windows="${VELT_TEST_WINDOWS:-0}"
stages=()
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    -*) echo "usage: $0 [--windows] [stage...]" >&2; exit 2 ;;
    *) stages+=("$arg") ;;
  esac
done
[ ${#stages[@]} -eq 0 ] && stages=(test asan tsan fuzz)
if [ "$windows" = 1 ] && [[ " ${stages[*]} " != *" windows "* ]]; then
  stages+=(windows)
fi
timings=()
mkdir -p build
summary="build/test-summary.log"
: >"$summary"

run_stage() {
  local name="$1" start
  start="$(date +%s)"
  echo "== $name"
  "stage_$name" 2>&1 | tee -a "$summary"
  timings+=("$(printf '%-5s %4ss' "$name" "$(($(date +%s) - start))")")
}

stage_test() {
  cmake --preset test >/dev/null
  cmake --build --preset test -j"$jobs"
  rm -rf build/test/sweep
  ctest --preset test -j"$jobs"
  if compgen -G "build/test/sweep/*.row" >/dev/null; then
    echo "allocation sweep: function, path, allocation points, failures tried, verdict"
    sort build/test/sweep/*.row | sed 's/^/  /'
  fi
}

stage_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j"$jobs"
  ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --preset asan -j"$jobs"
}

stage_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j"$jobs"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --preset tsan -j"$jobs" -R 'Concurrency'
}

stage_fuzz() {
  scripts/fuzz.sh
}

stage_windows() {
  scripts/windows.sh
}

for stage in "${stages[@]}"; do
  run_stage "$stage"
done
echo "== stage times"
printf '  %s\n' "${timings[@]}"

# One closing line over every stage: ctest's counts, and each fuzz target that
# ran clean counted as one passed check.
awk '
  /tests passed, [0-9]+ tests failed out of [0-9]+/ {
    for (i = 1; i <= NF; i++) if ($i == "out") total = $(i + 2)
    for (i = 1; i <= NF; i++) if ($i == "failed") failed = $(i - 2)
    p += total - failed; f += failed
  }
  /^  [a-z0-9_]+ +ok, [0-9]+ inputs/ { p += 1 }
  END { printf "total: %d passed, %d failed\n", p, f }
' "$summary"
