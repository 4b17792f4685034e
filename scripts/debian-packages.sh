#!/usr/bin/env bash
# Unpacks Debian binary packages of another architecture into a folder,
# without installing them or changing any installed package:
#   scripts/debian-packages.sh DEST ARCH PACKAGE...
# adds ARCH to dpkg's architectures when it is missing (so that apt knows its
# packages), fetches the packages with `apt-get download` into DEST/debs and
# unpacks each with `dpkg -x` into DEST/root. Does nothing when DEST/root
# already holds the same list.
set -euo pipefail
dest=$1 arch=$2
shift 2
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
want="$arch $*"
if [ -f "$dest/PACKAGES" ] && [ "$(cat "$dest/PACKAGES")" = "$want" ]; then
  exit 0
fi
lock=(-o DPkg::Lock::Timeout=900)
names=()
for pkg in "$@"; do names+=("$pkg:$arch"); done
(
  flock 9
  if [ "$arch" != "$(dpkg --print-architecture)" ] &&
    ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "== adding the $arch architecture to dpkg (packages are only unpacked, never installed)"
    $SUDO dpkg --add-architecture "$arch"
    $SUDO apt-get "${lock[@]}" update -qq
  elif ! apt-cache show "${names[0]}" >/dev/null 2>&1; then
    $SUDO apt-get "${lock[@]}" update -qq
  fi
) 9>/tmp/velt-crypt-apt.lock
rm -rf "$dest"
mkdir -p "$dest/debs" "$dest/root"
echo "== fetching ${names[*]}"
(cd "$dest/debs" && apt-get download -qq -o APT::Sandbox::User=root "${names[@]}")
for deb in "$dest"/debs/*.deb; do dpkg -x "$deb" "$dest/root"; done
echo "$want" >"$dest/PACKAGES"
