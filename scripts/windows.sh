#!/usr/bin/env bash
# Cross-builds Velt_Crypt.dll for 64-bit Windows with MinGW-w64 and runs its
# test suite under Wine. Installs what is missing with apt-get first.
#
# LibTomMath comes from Debian's own source package: the script adds deb-src
# entries for the Debian archives this machine already uses, fetches the
# package with `apt-get source` into build/windows/libtommath/ and compiles it
# there with the cross-compiler as a static library. That build is kept and
# reused while the folder stays, as is the Wine prefix (build/windows/wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
ltm=$build/libtommath
triple=x86_64-w64-mingw32
jobs="$(nproc)"
start=$SECONDS
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

scripts/deps.sh cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine64 googletest dpkg-dev xz-utils

# Prints deb-src entries matching the enabled Debian "deb" entries of the
# machine's APT sources (both the one-line and the deb822 format).
debian_source_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+(.*debian.*)$/deb-src \1/p' "$f"
  done
}
debian_source_stanzas() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { out = ""; binary = 0; debian = 0; enabled = 1
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^Types:/) {
            if (line ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1
            line = "Types: deb-src"
          }
          if (line ~ /^URIs:/ && line ~ /debian/) debian = 1
          if (line ~ /^Enabled:[[:space:]]*(no|false)/) enabled = 0
          out = out line "\n"
        }
        if (binary && debian && enabled) printf "%s\n", out }' "$f"
  done
}

has_libtommath_source() {
  apt-cache showsrc libtommath 2>/dev/null | grep -q '^Package: libtommath'
}

fetch_libtommath() {
  if ! has_libtommath_source; then
    echo "== adding deb-src entries for the Debian archives in use"
    local list stanzas
    list="$(debian_source_entries)"
    stanzas="$(debian_source_stanzas)"
    if [ -z "$list" ] && [ -z "$stanzas" ]; then
      echo "no Debian archive found in the APT sources" >&2
      exit 1
    fi
    [ -n "$list" ] && printf '%s\n' "$list" | $SUDO tee /etc/apt/sources.list.d/velt-crypt-src.list >/dev/null
    [ -n "$stanzas" ] && printf '%s\n' "$stanzas" | $SUDO tee /etc/apt/sources.list.d/velt-crypt-src.sources >/dev/null
    $SUDO apt-get update -qq
    has_libtommath_source || { echo "apt knows no source package libtommath" >&2; exit 1; }
  fi
  # The same Debian version as the libtommath-dev of the Linux build, when
  # the archive still has it.
  local version spec
  version="$(dpkg-query -W -f='${Version}' libtommath-dev 2>/dev/null || true)"
  spec=libtommath
  if [ -n "$version" ] && apt-cache showsrc libtommath | grep -qx "Version: $version"; then
    spec="libtommath=$version"
  fi
  rm -rf "$ltm"
  mkdir -p "$ltm/fetch"
  (cd "$ltm/fetch" && apt-get source -qq -o APT::Sandbox::User=root "$spec" >/dev/null)
  local src
  src="$(find "$ltm/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libtommath-*' | head -n 1)"
  [ -n "$src" ] || { echo "apt-get source libtommath unpacked nothing" >&2; exit 1; }
  (cd "$ltm/fetch" && ls ./*.dsc | sed -E 's/^\.\/libtommath_(.*)\.dsc$/\1/') >"$ltm/fetch/VERSION"
}

build_libtommath() {
  echo "== LibTomMath $(cat "$ltm/fetch/VERSION") for $triple"
  local src
  src="$(find "$ltm/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libtommath-*' | head -n 1)"
  make -C "$src" -s -j"$jobs" CROSS_COMPILE="$triple-" CC="$triple-gcc-posix" \
    AR="$triple-ar" RANLIB="$triple-ranlib" CFLAGS="-O2" libtommath.a >"$ltm/build.log" 2>&1 ||
    { tail -n 40 "$ltm/build.log" >&2; exit 1; }
  mkdir -p "$ltm/lib" "$ltm/include"
  cp "$src/libtommath.a" "$ltm/lib/"
  cp "$src/tommath.h" "$ltm/include/"
  cp "$ltm/fetch/VERSION" "$ltm/VERSION"
}

mkdir -p "$build"
if [ ! -f "$ltm/VERSION" ] || [ ! -f "$ltm/lib/libtommath.a" ] || [ ! -f "$ltm/include/tommath.h" ]; then
  fetch_libtommath
  build_libtommath
else
  echo "== LibTomMath $(cat "$ltm/VERSION") for $triple (built before)"
fi

# Wine sets up its prefix (the first start takes a while) while the code
# compiles; the test runs wait for it.
export WINEPREFIX=$build/wine
scripts/wine-run.sh --version >/dev/null 2>&1 &
wine_setup=$!

echo "== cross-build (warnings as errors)"
cmake --preset windows >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
grep -E '^-- Windows tests:' "$build/configure.log" || true
cmake --build --preset windows -j"$jobs"
wait "$wine_setup" || true

echo "== tests under Wine"
ctest --preset windows -j"$jobs"
echo "== Windows stage: $((SECONDS - start)) s"
