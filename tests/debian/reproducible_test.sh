#!/usr/bin/env bash
# Compares two package builds of the same sources made in different folders:
#   tests/debian/reproducible_test.sh OUT_A OUT_B
# Every .deb (the -dbgsym packages too) and the shared library in it must be the same bytes.
# The .buildinfo and .changes cannot be: the .buildinfo records the build's date and folder
# (Build-Date, Build-Path), and the .changes carries the .buildinfo's checksums. Their
# differing fields are shown.
set -uo pipefail
source "$(dirname "$0")/../install/checks.sh"
A=$(cd "$1" && pwd) B=$(cd "$2" && pwd)

debs=$(cd "$A" && ls -1 ./*.deb | sed 's|^\./||')
check "both builds made the same packages" test "$debs" = "$(cd "$B" && ls -1 ./*.deb | sed 's|^\./||')"
for deb in $debs; do
  check "$deb: the same bytes" cmp "$A/$deb" "$B/$deb"
done
for side in A B; do
  dir=${!side}
  mkdir -p "$WORK/$side"
  dpkg-deb -x "$dir"/libvelt-crypt1_*.deb "$WORK/$side"
done
so=$(cd "$WORK/A" && find . -name 'libVelt_Crypt.so.*.*.*')
check "libVelt_Crypt.so: the same bytes" cmp "$WORK/A/$so" "$WORK/B/$so"

echo "what differs between the two builds, and only there:"
for f in "$A"/*.buildinfo "$A"/*.changes; do
  name=$(basename "$f")
  diff <(grep -v '^ ' "$f") <(grep -v '^ ' "$B/$name") | sed -n 's/^[<>] /    /p' | sed "s|^|  $name:|"
  changed=$(diff <(grep '^ ' "$f") <(grep '^ ' "$B/$name") | grep -c '^>')
  [ "$changed" -eq 0 ] || echo "  $name: $changed checksum lines (of the files above)"
done

finish
