#!/usr/bin/env bash
# Builds the library and runs the whole test suite.
#   --windows (or VELT_TEST_WINDOWS=1): then also cross-builds Velt_Crypt.dll
#   and runs its test suite under Wine (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
windows="${VELT_TEST_WINDOWS:-0}"
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
  esac
done
scripts/deps.sh cmake g++ make libtommath-dev libgtest-dev libssl-dev binutils pkg-config python3
jobs="$(nproc)"

echo "== build and test (warnings as errors)"
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"
ctest --preset test -j"$jobs"

if [ "$windows" = 1 ]; then
  echo "== Windows: Velt_Crypt.dll under Wine"
  scripts/windows.sh
fi
