#!/usr/bin/env bash
# Cross-builds the library and its test suite for another Linux CPU and runs
# the suite there: scripts/cross.sh TARGET..., TARGET one of
#   aarch64  64-bit ARM, tests under qemu-user
#   s390x    IBM Z, big-endian, tests under qemu-user
#   i686     32-bit x86, tests run directly on this x86-64 machine
# Installs what is missing with apt-get first. LibTomMath is cross-built from
# Debian's source package (scripts/libtommath.sh) into build/TARGET/libtommath;
# the target's OpenSSL (for the comparisons) and GoogleTest (from
# /usr/src/googletest) are built against or unpacked, never installed:
# OpenSSL's Debian packages for the target are unpacked into
# build/TARGET/sysroot (scripts/debian-packages.sh). Both are kept and reused.
#
# Left out: the 2048-bit allocation sweep, a serial test that the native
# stage runs (88 s here; 162 s in the 32-bit build, several times that under
# qemu).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: $0 aarch64|s390x|i686 ..." >&2; exit 2; }
jobs="$(nproc)"

cross_target() {
  local target=$1 triple arch emulator="" build start=$SECONDS
  case "$target" in
    aarch64) triple=aarch64-linux-gnu arch=arm64 emulator=qemu-user-static ;;
    s390x) triple=s390x-linux-gnu arch=s390x emulator=qemu-user-static ;;
    i686) triple=i686-linux-gnu arch=i386 ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  build=build/$target
  local packages=(cmake make "g++-$triple" "binutils-$triple" googletest dpkg-dev xz-utils)
  [ -n "$emulator" ] && packages+=("$emulator")
  # The programs of the 32-bit build run with the system's 32-bit C and C++
  # libraries.
  [ "$target" = i686 ] && packages+=(libc6-i386 lib32stdc++6)
  scripts/deps.sh "${packages[@]}"

  scripts/debian-packages.sh "$build/sysroot" "$arch" libssl-dev libssl3
  # The configuration header lives in the target's own include folder.
  local conf
  for conf in "$build/sysroot/root/usr/include/"*-linux-gnu*/openssl/*.h; do
    [ -f "$conf" ] && cp "$conf" "$build/sysroot/root/usr/include/openssl/"
  done
  scripts/libtommath.sh "$PWD/$build/libtommath" "$triple-gcc" "$triple-ar" "$triple-ranlib" "-O2 -fPIC"

  echo "== $target: cross-build (warnings as errors)"
  cmake --preset "$target" >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
  cmake --build --preset "$target" -j"$jobs"
  echo "== $target: tests${emulator:+ under qemu-user}"
  local skip='Sweep\.EveryFailureIsClean/RSAMakeKey__key_size_5_'
  ctest --preset "$target" -j"$jobs" -E "$skip"
  echo "== $target stage: $((SECONDS - start)) s"
}

for target in "$@"; do cross_target "$target"; done
