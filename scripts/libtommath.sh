#!/usr/bin/env bash
# Cross-builds LibTomMath from Debian's own source package as a static
# library for one target:
#   scripts/libtommath.sh OUT CC AR RANLIB [CFLAGS]
# leaves OUT/lib/libtommath.a, OUT/include/tommath.h and OUT/VERSION, and does
# nothing while they are there, built with the same compiler and flags. The source package is fetched once with
# `apt-get source` into build/libtommath-source/ and shared by every target:
# the script adds deb-src entries for the Debian archives this machine already
# uses when apt knows no source package yet.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1 cc=$2 ar=$3 ranlib=$4 cflags=${5:-"-O2"}
source_dir=$PWD/build/libtommath-source
jobs="$(nproc)"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

build_flags="$cc $cflags"
if [ -f "$out/VERSION" ] && [ -f "$out/lib/libtommath.a" ] && [ -f "$out/include/tommath.h" ] &&
  [ "$(cat "$out/FLAGS" 2>/dev/null)" = "$build_flags" ]; then
  echo "== LibTomMath $(cat "$out/VERSION") for $cc (built before)"
  exit 0
fi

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
    (flock 9; $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq) 9>/tmp/velt-crypt-apt.lock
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
  rm -rf "$source_dir/fetch"
  mkdir -p "$source_dir/fetch"
  (cd "$source_dir/fetch" && apt-get source -qq -o APT::Sandbox::User=root "$spec" >/dev/null)
  find "$source_dir/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libtommath-*' | grep -q . ||
    { echo "apt-get source libtommath unpacked nothing" >&2; exit 1; }
  (cd "$source_dir/fetch" && ls ./*.dsc | sed -E 's/^\.\/libtommath_(.*)\.dsc$/\1/') >"$source_dir/VERSION.new"
  mv "$source_dir/VERSION.new" "$source_dir/VERSION"
}

# Several targets build at once: the first fetches, the others wait for it.
mkdir -p "$source_dir"
(
  flock 9
  [ -f "$source_dir/VERSION" ] || fetch_libtommath
) 9>"$source_dir.lock"

version="$(cat "$source_dir/VERSION")"
echo "== LibTomMath $version for $cc"
src="$(find "$source_dir/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libtommath-*' | head -n 1)"
rm -rf "$out"
mkdir -p "$out"
cp -a "$src" "$out/src"
make -C "$out/src" -s -j"$jobs" CC="$cc" AR="$ar" RANLIB="$ranlib" CFLAGS="$cflags" \
  libtommath.a >"$out/build.log" 2>&1 || { tail -n 40 "$out/build.log" >&2; exit 1; }
mkdir -p "$out/lib" "$out/include"
cp "$out/src/libtommath.a" "$out/lib/"
cp "$out/src/tommath.h" "$out/include/"
echo "$build_flags" >"$out/FLAGS"
echo "$version" >"$out/VERSION"
