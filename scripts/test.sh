#!/usr/bin/env bash
# Builds the library and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libgtest-dev libssl-dev binutils pkg-config python3
jobs="$(nproc)"

echo "== build and test (warnings as errors)"
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"
ctest --preset test -j"$jobs"
