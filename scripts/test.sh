#!/usr/bin/env bash
# Builds the library and runs the whole test suite, in stages:
#   test   the suite with warnings as errors, and the allocation sweep's table; with it the
#          hosts (Python, C# under mono, Free Pascal, Node over koffi), the README's snippets,
#          the install tree and the Debian packages
#   asan   the suite under AddressSanitizer + UndefinedBehaviorSanitizer, leaks checked
#   tsan   the concurrency tests under ThreadSanitizer
#   fuzz   every libFuzzer target for FUZZ_SECONDS (default 20) under ASan + UBSan
#   ct     the constant-time checks: programs that mark secrets undefined, under valgrind
#   limb32 the RSA suites with the Montgomery engine on 32-bit limbs, and the engine and
#          RSA sources compiled for 32-bit x86 (i686-linux-gnu-g++, no 128-bit products)
#   windows, windows32  Velt_Crypt.dll for 64-bit and 32-bit Windows, cross-built and
#            its suite run under Wine (scripts/windows.sh), added by --windows or
#            VELT_TEST_WINDOWS=1
#   aarch64, s390x, i686  the suite cross-built for 64-bit ARM, big-endian IBM Z
#            (both under qemu-user) and 32-bit x86 Linux (scripts/cross.sh), added
#            by --cross or VELT_TEST_CROSS=1
# With stage names as arguments only those run (scripts/test.sh test asan).
# The native stages run one after another; the Windows and cross stages run
# beside them, one after another too. Each stage's output goes to
# build/logs/STAGE.log; with both kinds running, the logs are printed when
# all have ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libgtest-dev libssl-dev binutils pkg-config python3 \
  python3-pip dpkg-dev file groff-base mono-mcs fp-compiler fp-units-rtl
# The Node host: Node and npm from Debian unless the machine has them already.
command -v node >/dev/null || scripts/deps.sh nodejs
command -v npm >/dev/null || scripts/deps.sh npm
jobs="$(nproc)"
windows="${VELT_TEST_WINDOWS:-0}"
cross="${VELT_TEST_CROSS:-0}"
stages=()
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    --cross) cross=1 ;;
    -*) echo "usage: $0 [--windows] [--cross] [stage...]" >&2; exit 2 ;;
    *) stages+=("$arg") ;;
  esac
done
[ ${#stages[@]} -eq 0 ] && stages=(test asan tsan fuzz ct limb32)
add_stage() {
  [[ " ${stages[*]} " == *" $1 "* ]] || stages+=("$1")
}
if [ "$windows" = 1 ]; then add_stage windows; add_stage windows32; fi
if [ "$cross" = 1 ]; then add_stage aarch64; add_stage s390x; add_stage i686; fi
mkdir -p build/logs
summary="build/test-summary.log"
: >"$summary"

# Runs one stage into build/logs/STAGE.log (with a second argument, to the
# terminal too) and notes its time and status there. The stage runs as a job
# of its own with errexit, so that its first failing command ends it; never
# call this where a failure is tested (`||`, `if`): bash would ignore errexit
# inside the stage.
run_stage() {
  local name="$1" start pid status=0
  start="$(date +%s)"
  if [ $# -gt 1 ]; then
    (set -e; "stage_$name") 2>&1 | tee "build/logs/$name.log" &
  else
    (set -e; "stage_$name") >"build/logs/$name.log" 2>&1 &
  fi
  pid=$!
  wait "$pid" || status=$?
  echo "$(($(date +%s) - start))" >"build/logs/$name.time"
  echo "$status" >"build/logs/$name.status"
}

# A lane runs its stages in order and stops at the first that fails; with
# --show first, on the terminal too.
run_lane() {
  local name show=()
  [ "$1" = --show ] && { show=(--show); shift; }
  for name in "$@"; do
    [ ${#show[@]} -gt 0 ] && echo "== $name"
    run_stage "$name" "${show[@]}"
    [ "$(cat "build/logs/$name.status")" = 0 ] || return 0
  done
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

stage_ct() {
  scripts/deps.sh valgrind
  cmake --preset ct >/dev/null
  cmake --build --preset ct -j"$jobs"
  ctest --preset ct -j"$jobs"
}

stage_limb32() {
  scripts/deps.sh g++-i686-linux-gnu
  cmake --preset limb32 >/dev/null
  cmake --build --preset limb32 -j"$jobs" --target velt_core_tests velt_api_tests
  ctest --preset limb32 -j"$jobs" -R 'Montgomery|RSA|Oaep|MillerRabin|Prime|TrialDivision|KeyOfEachSize'
  local f
  for f in src/bignum/*.cpp src/rsa/*.cpp; do
    i686-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
      -Isrc -Iinclude -idirafter /usr/include -fsyntax-only "$f"
  done
  echo "32-bit x86: engine and RSA sources compile"
}

stage_windows() { scripts/windows.sh x64; }
stage_windows32() { scripts/windows.sh x86; }
stage_aarch64() { scripts/cross.sh aarch64; }
stage_s390x() { scripts/cross.sh s390x; }
stage_i686() { scripts/cross.sh i686; }

native=() beside=()
for stage in "${stages[@]}"; do
  declare -F "stage_$stage" >/dev/null || { echo "unknown stage $stage" >&2; exit 2; }
  rm -f "build/logs/$stage".*
  case "$stage" in
    test | asan | tsan | fuzz | ct | limb32) native+=("$stage") ;;
    *) beside+=("$stage") ;;
  esac
done
if [ ${#native[@]} -eq 0 ] || [ ${#beside[@]} -eq 0 ]; then
  # One lane: its output as it comes.
  run_lane --show "${native[@]}" "${beside[@]}"
  for stage in "${stages[@]}"; do
    [ -f "build/logs/$stage.log" ] && cat "build/logs/$stage.log" >>"$summary"
  done
else
  echo "== stages: ${native[*]} | beside them: ${beside[*]} (logs in build/logs)"
  run_lane "${native[@]}" &
  native_lane=$!
  run_lane "${beside[@]}" &
  beside_lane=$!
  wait "$native_lane" || true
  wait "$beside_lane" || true
  for stage in "${stages[@]}"; do
    [ -f "build/logs/$stage.log" ] || continue
    echo "== $stage"
    tee -a "$summary" <"build/logs/$stage.log"
  done
fi

failed=()
echo "== stage times"
for stage in "${stages[@]}"; do
  if [ ! -f "build/logs/$stage.status" ]; then
    printf '  %-9s  not run\n' "$stage"
    failed+=("$stage")
  elif [ "$(cat "build/logs/$stage.status")" != 0 ]; then
    printf '  %-9s %4ss  FAILED\n' "$stage" "$(cat "build/logs/$stage.time")"
    failed+=("$stage")
  else
    printf '  %-9s %4ss\n' "$stage" "$(cat "build/logs/$stage.time")"
  fi
done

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
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
