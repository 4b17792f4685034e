#!/usr/bin/env bash
# Runs test stages, each defined in a file of scripts/stages/ (NN-name.sh, read in that order)
# that registers it with a lane and a group:
#   register_stage NAME LANE GROUP
# Stages of one lane run one after another, in the order the files register them, and stop at
# the lane's first failure; lanes run side by side. The group `default` always runs; `windows`
# and `cross` are added by --windows and --cross (or VELT_TEST_WINDOWS=1, VELT_TEST_CROSS=1).
#   scripts/stages.sh [-j N] [--windows] [--cross] [stage...]
# -j N (or VELT_JOBS=N) is the job count each stage's build and ctest use, all cores by default.
# With stage names as arguments only those run (scripts/test.sh test asan).
# Each stage's output goes to build/logs/STAGE.log; with one lane it is shown as it comes, with
# several the logs are printed when all have ended.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A stage_lane=() stage_group=()
registered=()
register_stage() {
  stage_lane[$1]="$2"
  stage_group[$1]="$3"
  registered+=("$1")
}
for file in scripts/stages/*.sh; do
  # shellcheck source=/dev/null
  source "$file"
done

usage() { echo "usage: $0 [-j N] [--windows] [--cross] [stage...]" >&2; exit 2; }
jobs="${VELT_JOBS:-$(nproc)}"
declare -A groups=([default]=1)
[ "${VELT_TEST_WINDOWS:-0}" = 1 ] && groups[windows]=1
[ "${VELT_TEST_CROSS:-0}" = 1 ] && groups[cross]=1
stages=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) [ $# -ge 2 ] || usage; jobs="$2"; shift ;;
    -j*) jobs="${1#-j}" ;;
    --windows) groups[windows]=1 ;;
    --cross) groups[cross]=1 ;;
    -*) usage ;;
    *) stages+=("$1") ;;
  esac
  shift
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "job count must be a positive number: $jobs" >&2; exit 2; }
export VELT_JOBS="$jobs"
if [ ${#stages[@]} -eq 0 ]; then
  for stage in "${registered[@]}"; do
    [ -n "${groups[${stage_group[$stage]}]:-}" ] && stages+=("$stage")
  done
else
  # Named stages, plus those of the groups asked for.
  for stage in "${registered[@]}"; do
    [ "${stage_group[$stage]}" != default ] && [ -n "${groups[${stage_group[$stage]}]:-}" ] &&
      [[ " ${stages[*]} " != *" $stage "* ]] && stages+=("$stage")
  done
fi

mkdir -p build/logs
summary="build/test-summary.log"
: >"$summary"

# Runs one stage into build/logs/STAGE.log (with a second argument, to the terminal too) and
# notes its time and status there. The stage runs as a job of its own with errexit, so that its
# first failing command ends it; never call this where a failure is tested (`||`, `if`): bash
# would ignore errexit inside the stage.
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

# A lane runs its stages in order and stops at the first that fails; with --show first, on the
# terminal too.
run_lane() {
  local name show=()
  [ "$1" = --show ] && { show=(--show); shift; }
  for name in "$@"; do
    [ ${#show[@]} -gt 0 ] && echo "== $name"
    run_stage "$name" "${show[@]}"
    [ "$(cat "build/logs/$name.status")" = 0 ] || return 0
  done
}

declare -A lane_stages=()
lanes=()
for stage in "${stages[@]}"; do
  [ -n "${stage_lane[$stage]:-}" ] || { echo "unknown stage $stage" >&2; exit 2; }
  rm -f "build/logs/$stage".*
  lane="${stage_lane[$stage]}"
  [ -n "${lane_stages[$lane]:-}" ] || lanes+=("$lane")
  lane_stages[$lane]+=" $stage"
done
if [ ${#lanes[@]} -eq 1 ]; then
  # One lane: its output as it comes.
  # shellcheck disable=SC2086
  run_lane --show ${lane_stages[${lanes[0]}]}
  for stage in "${stages[@]}"; do
    [ -f "build/logs/$stage.log" ] && cat "build/logs/$stage.log" >>"$summary"
  done
else
  for lane in "${lanes[@]}"; do echo "== lane $lane:${lane_stages[$lane]}"; done
  echo "(logs in build/logs, $jobs jobs a stage)"
  pids=()
  for lane in "${lanes[@]}"; do
    # shellcheck disable=SC2086
    run_lane ${lane_stages[$lane]} &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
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

# One closing line over every stage: ctest's counts, and each fuzz target that ran clean
# counted as one passed check.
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
