#!/usr/bin/env bash
# Checks the Debian packages that scripts/package-debian.sh made, then installs them into a
# clean Debian root and uses them there as a user would:
#   tests/debian/packages_test.sh PKGDIR BUILD_LOG ROOTS
# PKGDIR holds the .debs and the .changes, BUILD_LOG is the build's log (for blhc). ROOTS is a
# folder for the roots: ROOTS/base, a minimal Debian (debootstrap --variant=minbase from
# Debian's mirror, with a compiler, CMake, pkg-config and python3), is made once and kept;
# each run copies it to ROOTS/test and installs the packages there with apt.
#   - lintian --pedantic on the .changes: no error and no warning (an override only with a
#     reason on the line above it); the other tags are listed;
#   - the library in the multiarch folder, with a symbols file naming exactly the functions the
#     header exports, the ldconfig trigger, stripped binaries whose debugging symbols are in
#     the -dbgsym packages, dpkg-buildflags' hardening (hardening-check, blhc), a compressed
#     manual page;
#   - in the clean root: apt install ./*.deb, a C host built with pkg-config and a C++ host
#     built with find_package(VeltCrypt), the tool, and the Python module's suite against
#     the system's library; then apt purge leaves nothing behind.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../install/checks.sh"
mkdir -p "$3"
PKG=$(cd "$1" && pwd) LOG=$2 ROOTS=$(cd "$3" && pwd)
SRC=$(cd "$here/../.." && pwd)
ARCH=$(dpkg --print-architecture)
MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
VERSION=$(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version)
LIBDIR=usr/lib/$MULTIARCH
deb() { # the package's file; python3-velt-crypt is architecture-independent
  if [ "$1" = python3-velt-crypt ]; then echo "$PKG/${1}_${VERSION}_all.deb"; else echo "$PKG/${1}_${VERSION}_$ARCH.deb"; fi
}
CHANGES=$PKG/velt-crypt_${VERSION}_$ARCH.changes
MD5_ABC=900150983CD24FB0D6963F7D28E17F72 # RFC 1321, appendix A.5

# ---- what the build made -------------------------------------------------------------------
listed=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$CHANGES" | grep '\.deb$' | sort)
expected=$(for p in libvelt-crypt1 libvelt-crypt-dev velt-crypt python3-velt-crypt \
  libvelt-crypt1-dbgsym velt-crypt-dbgsym; do basename "$(deb $p)"; done | sort)
check "the .changes lists the four packages and two -dbgsym packages" test "$listed" = "$expected"

# lintian, as a user without root rights when there is one (lintian warns about root).
# Classification tags (C:) are shown too, which tells which packages lintian read.
LINTIAN=(lintian --pedantic --display-info --display-experimental --display-level '>=classification'
  --fail-on error,warning "$CHANGES")
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 && su nobody -s /bin/sh -c "test -r '$CHANGES'"; then
  LINTIAN=(su nobody -s /bin/sh -c "$(printf '%q ' "${LINTIAN[@]}")")
fi
"${LINTIAN[@]}" >"$WORK/lintian" 2>&1
lintian_status=$?
echo "lintian --pedantic: $(grep -c '^E:' "$WORK/lintian") errors, $(grep -c '^W:' "$WORK/lintian") warnings," \
  "$(grep -c '^I:' "$WORK/lintian") info, $(grep -c '^P:' "$WORK/lintian") pedantic," \
  "$(grep -c '^X:' "$WORK/lintian") experimental, $(grep -c '^O:' "$WORK/lintian") overridden"
grep -v '^C:' "$WORK/lintian" | sed 's/^/  /'
check "lintian: no error and no warning" test "$lintian_status" -eq 0
read_by_lintian=$(sed -n -E 's/^C: ([^ :]+): .*/\1/p' "$WORK/lintian" | sort -u)
check "lintian read the six packages" test "$read_by_lintian" = \
  "$(echo "$expected" | sed 's/_.*//' | sort -u)"
overrides_explained() { # every override is preceded by a comment that gives its reason
  local f
  for f in "$SRC"/debian/*lintian-overrides "$SRC"/debian/source/lintian-overrides; do
    [ -f "$f" ] || continue
    awk -v f="$f" '/^[ \t]*$/ { prev = ""; next } /^#/ { prev = $0; next }
      { if (prev == "") { print f ": no reason for " $0; bad = 1 } prev = "" } END { exit bad }' "$f" || return 1
  done
}
check "each lintian override gives its reason" overrides_explained

for p in libvelt-crypt1 libvelt-crypt-dev velt-crypt python3-velt-crypt libvelt-crypt1-dbgsym velt-crypt-dbgsym; do
  mkdir -p "$WORK/x/$p"
  dpkg-deb -x "$(deb $p)" "$WORK/x/$p" && dpkg-deb -e "$(deb $p)" "$WORK/x/$p/DEBIAN"
done
X=$WORK/x
SO=$X/libvelt-crypt1/$LIBDIR/libVelt_Crypt.so.$VERSION
TOOL=$X/velt-crypt/usr/bin/velt-crypt

check "the library in the multiarch folder" test -f "$SO" -a -L "$X/libvelt-crypt1/$LIBDIR/libVelt_Crypt.so.1"
check "the dev link, pkg-config file and CMake package in the multiarch folder" test \
  -L "$X/libvelt-crypt-dev/$LIBDIR/libVelt_Crypt.so" -a -f "$X/libvelt-crypt-dev/$LIBDIR/pkgconfig/velt-crypt.pc" \
  -a -f "$X/libvelt-crypt-dev/$LIBDIR/cmake/VeltCrypt/VeltCryptConfig.cmake"
check "the runtime package holds the library alone" test -z \
  "$(cd "$X/libvelt-crypt1" && find . -path ./DEBIAN -prune -o -type f -print | grep -v "^./$LIBDIR/libVelt_Crypt.so.$VERSION\$" | grep -v '^./usr/share/doc/libvelt-crypt1/')"

# The symbols file names exactly the functions the header declares, and the library exports
# exactly those.
declared=$(sed -n -E 's/^VELT_CRYPT_API CryptStatus ([A-Za-z0-9]+)\(.*/\1/p' "$SRC/include/velt_crypt.h" | sort)
in_symbols=$(sed -n -E 's/^ ([A-Za-z0-9_]+)@Base .*/\1/p' "$X/libvelt-crypt1/DEBIAN/symbols" | sort)
exported=$(nm -D --defined-only "$SO" | awk '{print $3}' | sort)
check "the header declares thirteen functions" test "$(echo "$declared" | wc -l)" -eq 13
check "the symbols file names the header's functions" test "$in_symbols" = "$declared"
check "the library exports the header's functions and nothing else" test "$exported" = "$declared"
check "shlibs and symbols name the runtime package" grep -qx "libVelt_Crypt 1 libvelt-crypt1 (>= $VERSION)" \
  "$X/libvelt-crypt1/DEBIAN/shlibs"
check "the tool depends on the runtime through the symbols file" bash -c \
  "dpkg-deb -f '$(deb velt-crypt)' Depends | grep -q 'libvelt-crypt1 (>= $VERSION)'"
check "the ldconfig trigger" grep -qx "activate-noawait ldconfig" "$X/libvelt-crypt1/DEBIAN/triggers"
check "no maintainer script runs ldconfig" bash -c "! grep -qs ldconfig '$X/libvelt-crypt1/DEBIAN/postinst' '$X/libvelt-crypt1/DEBIAN/postrm'"

# Stripped, with the debugging symbols in the -dbgsym package under the binary's build ID.
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
for pair in "libvelt-crypt1:$SO" "velt-crypt:$TOOL"; do
  p=${pair%%:*} bin=${pair#*:}
  check "$p: stripped" bash -c "! readelf -S '$bin' | grep -Eq '\.(symtab|debug_info)'"
  id=$(build_id "$bin")
  dbg=$X/$p-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  check "$p: its -dbgsym package holds the symbols under the build ID" bash -c \
    "test -n '$id' && readelf -S '$dbg' | grep -q '\.debug_info'"
done

# Hardening: the binaries (hardening-check) and every compile and link line of the build (blhc).
# Bookworm's dpkg-buildflags sets neither stack clash protection nor -fcf-protection on amd64.
check "hardening-check: the library" hardening-check --nocfprotection "$SO"
check "hardening-check: the tool (PIE, stack protector, fortify, RELRO, -z now)" hardening-check --nocfprotection "$TOOL"
check "blhc: every compile and link line of the build has the hardening flags" blhc --all "$LOG"
check "no rpath in the tool" bash -c "! readelf -d '$TOOL' | grep -Eq 'RPATH|RUNPATH'"

check "the manual page compressed" gzip -t "$X/velt-crypt/usr/share/man/man1/velt-crypt.1.gz"
check "no uncompressed manual page" test -z "$(find "$X" -path '*/man/*' -name '*.[0-9]')"
check "the Python module is architecture-independent and needs the runtime" bash -c \
  "dpkg-deb -f '$(deb python3-velt-crypt)' Architecture | grep -qx all &&
   dpkg-deb -f '$(deb python3-velt-crypt)' Depends | grep -q 'libvelt-crypt1 (>= $VERSION)'"

# ---- a clean root ---------------------------------------------------------------------------
BASE=$ROOTS/base ROOT=$ROOTS/test
# debootstrap, chroot and mount need root: through sudo for a user.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
INCLUDE=gcc,g++,libc6-dev,make,cmake,pkg-config,python3
if [ "$(cat "$BASE/.velt-include" 2>/dev/null)" != "$INCLUDE" ]; then
  as_root rm -rf "$BASE"
  if as_root debootstrap --variant=minbase --include="$INCLUDE" bookworm "$BASE" http://deb.debian.org/debian \
    >"$WORK/debootstrap" 2>&1; then
    echo "$INCLUDE" | as_root tee "$BASE/.velt-include" >/dev/null
  else
    tail -n 20 "$WORK/debootstrap"; echo "FAIL: debootstrap"; as_root rm -rf "$BASE"; exit 1
  fi
fi
as_root rm -rf "$ROOT"
as_root cp -a "$BASE" "$ROOT"
trap 'as_root umount "$ROOT/proc" 2>/dev/null; rm -rf "$WORK"' EXIT
as_root mount -t proc proc "$ROOT/proc"
in_root() { as_root chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
velt_files() { in_root sh -c 'ls -d /usr/lib/*/libVelt_Crypt* /usr/include/velt_crypt* /usr/bin/velt-crypt \
  /usr/lib/python3/dist-packages/velt_crypt 2>/dev/null'; }
loader_knows() { in_root /sbin/ldconfig -p | grep -Eq "libVelt_Crypt.so.1 .*=> (/usr)?/lib/$MULTIARCH/libVelt_Crypt.so.1\$"; }
check "the clean root has no Velt_Crypt" test -z "$(velt_files)"

# The hosts and the Python suite, laid out as in the sources (the suite reads
# tests/hosts/known_answers.tsv).
as_root mkdir -p "$ROOT/tmp/debs" "$ROOT/tmp/velt/bindings/python" "$ROOT/tmp/velt/tests/hosts"
for p in libvelt-crypt1 libvelt-crypt-dev velt-crypt python3-velt-crypt; do as_root cp "$(deb $p)" "$ROOT/tmp/debs/"; done
as_root cp -r "$SRC/tests/install/consumer" "$ROOT/tmp/velt/"
as_root cp -r "$SRC/bindings/python/tests" "$ROOT/tmp/velt/bindings/python/"
as_root cp "$SRC/tests/hosts/known_answers.tsv" "$ROOT/tmp/velt/tests/hosts/"
check "apt install ./*.deb in the clean root" in_root sh -c \
  'cd /tmp/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y ./*.deb'
check "the loader knows the library after install (ldconfig trigger)" loader_knows
check "pkg-config --modversion" test "$(in_root pkg-config --modversion velt-crypt)" = "$VERSION"
check "a C host built with pkg-config runs" in_root sh -c \
  'cc -std=c99 -Wall -Wextra -Wpedantic -Werror /tmp/velt/consumer/consumer.c -o /tmp/velt/host $(pkg-config --cflags --libs velt-crypt) && /tmp/velt/host'
check "C and C++ hosts built with find_package(VeltCrypt) run" in_root sh -c \
  'cmake -S /tmp/velt/consumer -B /tmp/velt/build -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/velt/build &&
   /tmp/velt/build/consumer_c && /tmp/velt/build/consumer_cpp'
check "velt-crypt --version" test "$(in_root velt-crypt --version)" = "velt-crypt $VERSION"
check "velt-crypt md5 abc gives RFC 1321's digest" test "$(in_root velt-crypt md5 abc)" = "$MD5_ABC"
check "python3: import velt_crypt loads the system library" in_root python3 -c "
import os, velt_crypt
assert velt_crypt.md5(b'abc') == b'$MD5_ABC'
assert os.path.realpath(velt_crypt.library_path()) == '/$LIBDIR/libVelt_Crypt.so.$VERSION', velt_crypt.library_path()"
check "the Python suite against the installed module" in_root env \
  VELT_CRYPT_LIBRARY="/$LIBDIR/libVelt_Crypt.so.1" PYTHONDONTWRITEBYTECODE=1 \
  python3 -m unittest discover -s /tmp/velt/bindings/python/tests
check "apt purge" in_root sh -c \
  'DEBIAN_FRONTEND=noninteractive apt-get purge -y libvelt-crypt1 libvelt-crypt-dev velt-crypt python3-velt-crypt'
check "apt purge leaves no file behind" test -z "$(velt_files)"
loader_forgot() { ! in_root /sbin/ldconfig -p | grep -q libVelt_Crypt; }
check "the loader forgets the library after purge" loader_forgot
as_root umount "$ROOT/proc"
as_root rm -rf "$ROOT"

finish
