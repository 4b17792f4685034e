#!/usr/bin/env bash
# Builds the optimised library with the benchmark and runs it: every exported
# function against OpenSSL's libcrypto doing the same work. Arguments go to
# the benchmark (for example --benchmark_filter=AES).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libssl-dev libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target velt_bench
exec build/bench/bench/velt_bench "$@"
