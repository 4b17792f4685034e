#!/usr/bin/env bash
# Makes the Debian packages of the built tree with CPack, checks their names,
# dependencies and contents, unpacks them into a scratch root (dpkg -x) and
# builds and runs an outside program against that root: with pkg-config and
# with find_package(VeltCrypt). The tool runs from the root too.
# Usage: debian_test.sh BUILD_DIR CONSUMER_SOURCE_DIR C_COMPILER VERSION
set -uo pipefail
BUILD="$1" CONSUMER="$2" CC="$3" VERSION="$4"
source "$(dirname "$0")/checks.sh"
ROOT="$WORK/root"
field() { dpkg-deb -f "$1" "$2"; }

if ! cpack -G DEB -B "$WORK/pkg" --config "$BUILD/CPackConfig.cmake" >"$WORK/log" 2>&1; then
  cat "$WORK/log"; echo "FAIL: cpack -G DEB"; exit 1
fi
ARCH="$(dpkg --print-architecture)"
RUNTIME="$WORK/pkg/libvelt-crypt1_${VERSION}_$ARCH.deb"
DEV="$WORK/pkg/libvelt-crypt-dev_${VERSION}_$ARCH.deb"
TOOL="$WORK/pkg/velt-crypt_${VERSION}_$ARCH.deb"
for deb in "$RUNTIME" "$DEV" "$TOOL"; do check "package $(basename "$deb")" test -f "$deb"; done
check "exactly three packages" test "$(find "$WORK/pkg" -maxdepth 1 -name '*.deb' | wc -l)" -eq 3

# Names, sections and dependencies.
check "runtime section" test "$(field "$RUNTIME" Section)" = libs
check "runtime depends on the C library" bash -c "dpkg-deb -f '$RUNTIME' Depends | grep -q 'libc6'"
check "dev depends on this runtime" test "$(field "$DEV" Depends)" = "libvelt-crypt1 (= $VERSION)"
check "tool depends on the runtime" bash -c "dpkg-deb -f '$TOOL' Depends | grep -q 'libvelt-crypt1 (>= $VERSION)'"
dpkg-deb -e "$RUNTIME" "$WORK/control"
check "shlibs names the runtime package" grep -qx "libVelt_Crypt 1 libvelt-crypt1 (>= $VERSION)" "$WORK/control/shlibs"
check "ldconfig runs on install" grep -q "ldconfig" "$WORK/control/postinst"

# Contents: the runtime has the library alone; the dev link and headers are in -dev.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
check "runtime holds the versioned library" bash -c "$(declare -f contents); contents '$RUNTIME' | grep -q '/libVelt_Crypt.so.$VERSION\$'"
check "runtime holds no development files" bash -c "$(declare -f contents); ! contents '$RUNTIME' | grep -Eq '\.h\$|\.pc\$|\.cmake\$|libVelt_Crypt\.so\$'"
for f in include/velt_crypt.h include/velt_crypt_size.h include/velt_crypt.hpp /libVelt_Crypt.so pkgconfig/velt-crypt.pc cmake/VeltCrypt/VeltCryptConfig.cmake doc/libvelt-crypt-dev/copyright; do
  check "dev holds $f" bash -c "$(declare -f contents); contents '$DEV' | grep -q '$f\$'"
done
check "runtime holds its copyright" bash -c "$(declare -f contents); contents '$RUNTIME' | grep -q 'doc/libvelt-crypt1/copyright\$'"
check "tool holds velt-crypt and its manual page" bash -c "$(declare -f contents); contents '$TOOL' | grep -q '/usr/bin/velt-crypt\$' && contents '$TOOL' | grep -q 'man1/velt-crypt.1'"

# Unpacked into a scratch root, used from there.
for deb in "$RUNTIME" "$DEV" "$TOOL"; do check "dpkg -x $(basename "$deb")" dpkg -x "$deb" "$ROOT"; done
LIB="$(dirname "$(find "$ROOT" -name 'libVelt_Crypt.so.1' | head -n1)")"
export LD_LIBRARY_PATH="$LIB"
check "tool runs from the root" bash -c "'$ROOT/usr/bin/velt-crypt' --version | grep -qx 'velt-crypt $VERSION'"
export PKG_CONFIG_PATH="$LIB/pkgconfig"
check "pkg-config version" pkg-config --exists --exact-version="$VERSION" velt-crypt
check "build with pkg-config" bash -c "'$CC' -std=c99 -Wall -Wextra -Werror '$CONSUMER/consumer.c' -o '$WORK/host' \$(pkg-config --cflags --libs velt-crypt)"
check "run the host" "$WORK/host"
check "configure with find_package" cmake -S "$CONSUMER" -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$ROOT/usr" \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_BUILD_TYPE=Release
check "build with find_package" cmake --build "$WORK/consumer"
check "run the C++ find_package build" "$WORK/consumer/consumer_cpp"

finish
