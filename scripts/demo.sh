#!/usr/bin/env bash
# Builds the library and its command-line tool, and runs the tool's demo:
# every operation of the library on sample texts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
./build/release/velt-crypt demo
