#!/usr/bin/env bash
# Builds the Debian packages of this checkout with debian/ (dpkg-buildpackage -us -uc -b):
#   scripts/package-debian.sh OUTDIR [WORKDIR]
# OUTDIR receives libvelt-crypt1, libvelt-crypt-dev, velt-crypt and python3-velt-crypt
# (VERSION_ARCH.deb each), the -dbgsym packages of the first two, and the build's .changes
# and .buildinfo; the build log goes to WORKDIR/build.log.
# The sources (the files git knows, as they are in the working tree, and new files it does
# not ignore) are copied to WORKDIR/velt-crypt-VERSION (build/debian-work/ by default), where
# dpkg-buildpackage builds them and leaves its results one folder up; the copy is removed
# first. Build dependencies are installed with scripts/deps.sh when missing.
# DEB_BUILD_OPTIONS is passed on; without it the build takes "nocheck parallel=VELT_JOBS"
# (the suite runs in the project's test stages). The packages are reproducible: two builds of
# the same sources in other folders give the same .deb files (scripts/stages/30-debian.sh
# checks it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 OUTDIR [WORKDIR]" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=${2:-$root/build/debian-work}
mkdir -p "$work"
work=$(cd "$work" && pwd)

scripts/deps.sh dpkg-dev debhelper dh-python python3 cmake make g++ libtommath-dev binutils \
  fakeroot

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
src=$work/velt-crypt-$version
rm -rf "$src"
mkdir -p "$src"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
else
  # Sources without git (an unpacked archive): all but the build folders.
  tar -C "$root" --exclude='./build*' --exclude='./out' -cf - . | tar -C "$src" -xf -
fi

export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-"nocheck parallel=${VELT_JOBS:-$(nproc)}"}
# Neither the locale nor the time zone of the machine reaches the packages.
export LC_ALL=C.UTF-8 TZ=UTC
(cd "$src" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 || {
  tail -n 60 "$work/build.log"
  echo "dpkg-buildpackage failed: the whole log is $work/build.log" >&2
  exit 1
}

arch=$(dpkg --print-architecture)
changes=$work/velt-crypt_${version}_$arch.changes
# The files of the .changes, which names every package the build made.
files=("$changes" $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes"))
for f in "${files[@]}"; do
  mv -f "$work/$(basename "$f")" "$out/"
done
echo "== Debian packages of velt-crypt $version in $out:"
(cd "$out" && ls -1 "${files[@]##*/}" | sed 's/^/  /')
