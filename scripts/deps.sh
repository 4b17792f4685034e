#!/usr/bin/env bash
# Installs the Debian packages named as arguments when any is missing.
set -euo pipefail
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # Several scripts may install at once (the test stages run side by side):
  # ours take turns, and wait for the package lock rather than fail.
  lock=(-o DPkg::Lock::Timeout=900)
  (
    flock 9
    $SUDO apt-get "${lock[@]}" update -qq
    $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
  ) 9>/tmp/velt-crypt-apt.lock
fi
