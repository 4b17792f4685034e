#!/usr/bin/env bash
# Cross-builds Velt_Crypt.dll for Windows with MinGW-w64 and runs its test
# suite under Wine: scripts/windows.sh [x64] [x86], both by default.
#   x64  64-bit DLL, build/windows (preset windows), Debian's wine64
#   x86  32-bit DLL, build/windows32 (preset windows32), under a 32-bit Wine
#        unpacked from Debian's i386 packages into build/windows32/wine32
#        (scripts/debian-packages.sh: nothing is installed or upgraded)
# Installs what is missing with apt-get first. LibTomMath comes from Debian's
# own source package, cross-built as a static library per target
# (scripts/libtommath.sh, into BUILD/libtommath). That build is kept and
# reused while the folder stays, as are the Wine prefixes (BUILD/wine).
#
# Each DLL that passes goes with the headers into build/windows-release/,
# the folder to hand out: x64/ and x86/ (DLL and MinGW import library),
# include/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="$(nproc)"
[ $# -gt 0 ] || set -- x64 x86

windows_target() {
  local arch=$1 preset triple mingw_arch cflags="-O2" start=$SECONDS
  case "$arch" in
    x64) preset=windows triple=x86_64-w64-mingw32 mingw_arch=x86-64 ;;
    # Like the DLL's own code: correct whatever the stack alignment it is
    # called with.
    x86) preset=windows32 triple=i686-w64-mingw32 mingw_arch=i686
      cflags="-O2 -mincoming-stack-boundary=2" ;;
    *) echo "usage: $0 [x64] [x86]" >&2; exit 2 ;;
  esac
  local build=$root/build/$preset
  local packages=(cmake make "g++-mingw-w64-$mingw_arch-posix" "binutils-mingw-w64-$mingw_arch"
    wine64 googletest dpkg-dev xz-utils)
  # The 32-bit Wine's own libraries: the 32-bit C library, and zlib for MinGW.
  [ "$arch" = x86 ] && packages+=(libc6-i386 libz-mingw-w64)
  scripts/deps.sh "${packages[@]}"
  mkdir -p "$build"
  scripts/libtommath.sh "$build/libtommath" "$triple-gcc-posix" "$triple-ar" "$triple-ranlib" "$cflags"

  local run=(scripts/wine-run.sh)
  if [ "$arch" = x86 ]; then
    scripts/debian-packages.sh "$build/wine32" i386 wine32 libwine wine32-preloader
    cp /usr/i686-w64-mingw32/lib/zlib1.dll "$build/wine32/root/usr/lib/i386-linux-gnu/wine/i386-windows/"
    run+=(--wine32 "$build/wine32/root/usr/lib/wine/wine")
  fi

  # Wine sets up its prefix (the first start takes a while) while the code
  # compiles; the test runs wait for it.
  WINEPREFIX=$build/wine "${run[@]}" --version >/dev/null 2>&1 &
  local wine_setup=$!

  echo "== $arch: cross-build (warnings as errors)"
  cmake --preset "$preset" >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
  grep -E '^-- Windows tests:' "$build/configure.log" || true
  cmake --build --preset "$preset" -j"$jobs"
  wait "$wine_setup" || true

  echo "== $arch: tests under Wine"
  ctest --preset "$preset" -j"$jobs"

  local release=$root/build/windows-release
  mkdir -p "$release/$arch" "$release/include"
  cp "$build/bin/Velt_Crypt.dll" "$build/Velt_Crypt.dll.a" "$release/$arch/"
  cp include/velt_crypt.h include/velt_crypt_size.h include/velt_crypt.hpp "$release/include/"
  echo "== $arch: $((SECONDS - start)) s; $release/$arch/Velt_Crypt.dll"
}

for arch in "$@"; do windows_target "$arch"; done
