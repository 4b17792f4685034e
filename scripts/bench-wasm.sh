#!/usr/bin/env bash
# The WebAssembly build against the native library under Node (bench/wasm):
#   scripts/bench-wasm.sh [CPU]
# builds what scripts/wasm.sh package builds when it is missing, a native core
# with the Montgomery engine on 32-bit limbs (the engine's portable path, as
# in WebAssembly) for bench/wasm/native_portable.cpp, and prints the table,
# pinned to one CPU (taskset, CPU 2 unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="${VELT_JOBS:-$(nproc)}"
cpu="${1:-2}"
package=$root/build/wasm/bindings/wasm/package
native=$root/build/wasm-native
[ -f "$package/index.mjs" ] && [ -f "$native/node/node_modules/koffi/package.json" ] || scripts/wasm.sh package >&2

limb32=$root/build/wasm-bench-limb32
cmake -S . -B "$limb32" -DCMAKE_BUILD_TYPE=Release -DVELT_LIMB32=ON >"$limb32.configure.log" 2>&1 ||
  { cat "$limb32.configure.log" >&2; exit 1; }
cmake --build "$limb32" -j"$jobs" --target velt_core >/dev/null
g++ -std=c++20 -O3 -DNDEBUG -DVELT_CRYPT_STATIC=1 -DVELT_LIMB32=1 -Isrc -Iinclude \
  bench/wasm/native_portable.cpp "$limb32/libvelt_core.a" "$limb32/libtommath_seam.a" \
  -Wl,--undefined=velt_mp_malloc -o "$limb32/native_portable"

echo "# $(node --version), emcc $(emcc -dumpversion); CPU $cpu of $(nproc): $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); load $(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$cpu" node bench/wasm/bench.mjs "$package" "$native/node" "$native/libVelt_Crypt.so.1" \
  "$limb32/native_portable"
