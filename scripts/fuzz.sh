#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every target for FUZZ_SECONDS (default
# 20) at the same time, each from its committed seeds in fuzz/corpus/NAME.
# New inputs go to build/fuzz/corpus/NAME; a crash leaves its input in
# build/fuzz/findings/NAME and fails the script.
#   scripts/fuzz.sh [name ...]      only the named targets (e.g. aes_decrypt)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-14 libclang-rt-14-dev llvm-14 cmake make libtommath-dev
seconds="${FUZZ_SECONDS:-20}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${VELT_JOBS:-$(nproc)}" --target fuzz_all

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    names+=("$name")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
[ -x /usr/bin/llvm-symbolizer-14 ] && export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14

pids=()
for name in "${names[@]}"; do
  work="build/fuzz/corpus/$name" findings="build/fuzz/findings/$name"
  mkdir -p "$work" "$findings" "fuzz/corpus/$name"
  "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$name.log" | grep -o '[0-9]*$' || echo '?')"
    printf '  %-22s ok, %s inputs in %ss\n' "$name" "$runs" "$seconds"
  else
    failed=1
    printf '  %-22s FAILED (build/fuzz/%s.log, input in build/fuzz/findings/%s)\n' "$name" "$name" "$name"
    grep -m5 -E 'ERROR|fuzz check failed|runtime error' "build/fuzz/$name.log" | sed 's/^/      /'
  fi
done
exit "$failed"
