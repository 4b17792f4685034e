#!/usr/bin/env bash
# Builds the optimised library and times AES without the AES instructions:
# the T-tables, the bitsliced code and OpenSSL's portable code (its AES-NI
# masked), on texts of 1 KiB, 16 KiB and 1 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libssl-dev libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target aes_portable_bench
OPENSSL_ia32cap="~0x200000000000000" exec build/bench/bench/aes_portable_bench "$@"
