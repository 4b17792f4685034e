#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what the stages share, then runs
# them through scripts/stages.sh, which documents the options (-j N, --windows, --cross, stage
# names). Each stage is a file in scripts/stages/ and installs what only it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make libtommath-dev libgtest-dev libssl-dev binutils pkg-config python3 \
  python3-pip dpkg-dev file groff-base mono-mcs fp-compiler fp-units-rtl python3-mypy
# The Node host: Node and npm from Debian unless the machine has them already.
command -v node >/dev/null || scripts/deps.sh nodejs
command -v npm >/dev/null || scripts/deps.sh npm
exec scripts/stages.sh "$@"
