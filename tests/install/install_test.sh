#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, checks what lands there,
# and builds and runs an outside program against it: once with pkg-config,
# once with find_package(VeltCrypt).
# Usage: install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR C_COMPILER
set -uo pipefail
BUILD="$1" CONSUMER="$2" CC="$3"
source "$(dirname "$0")/checks.sh"
PREFIX="$WORK/prefix"

check "cmake --install" cmake --install "$BUILD" --prefix "$PREFIX"
LIB="$(dirname "$(find "$PREFIX" -name 'libVelt_Crypt.so.*.*.*' | head -n1)")"
check "versioned library" test -f "$LIB/libVelt_Crypt.so.1.1.0"
check "SONAME libVelt_Crypt.so.1" bash -c "readelf -d '$LIB/libVelt_Crypt.so.1.1.0' | grep -q 'SONAME.*\[libVelt_Crypt.so.1\]'"
check "soname and dev links" test -L "$LIB/libVelt_Crypt.so.1" -a -L "$LIB/libVelt_Crypt.so"
for h in velt_crypt.h velt_crypt_size.h velt_crypt.hpp; do check "header $h" test -f "$PREFIX/include/$h"; done
check "pkg-config file" test -f "$LIB/pkgconfig/velt-crypt.pc"
check "CMake package" test -f "$LIB/cmake/VeltCrypt/VeltCryptConfig.cmake"
check "tool runs from the prefix" "$PREFIX/bin/velt-crypt" aes-encrypt -k key text
check "manual page velt-crypt(1)" test -f "$PREFIX/share/man/man1/velt-crypt.1"
check "LICENSE as the copyright file" test -f "$PREFIX/share/doc/libvelt-crypt1/copyright"

# The Python module: installed with the library, it finds the library under
# the same prefix; installed by pip, it finds it through the system's loader.
PYDIR="$(dirname "$(find "$PREFIX" -path '*/velt_crypt/__init__.py' | head -n1)")/.."
python_md5() { # PYTHONPATH [ENV...]: the MD5 of "abc" through the module found there
  local path="$1"; shift
  env -u VELT_CRYPT_LIBRARY PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$path" "$@" python3 -c \
    'import velt_crypt; assert velt_crypt.md5(b"abc") == "900150983CD24FB0D6963F7D28E17F72", velt_crypt.library_path()'
}
check "cmake --install puts the Python module under the prefix" test -f "$PYDIR/velt_crypt/_location.py" -a \
  -f "$PYDIR/velt_crypt/py.typed"
check "the installed module finds the installed library" python_md5 "$PYDIR"
check "pip install bindings/python, no network" python3 -m pip install -q --no-index --no-warn-script-location \
  --disable-pip-version-check --target "$WORK/pip" "$(dirname "$0")/../../bindings/python"
check "pip gives the package, its py.typed and its metadata" test -f "$WORK/pip/velt_crypt/__init__.py" -a \
  -f "$WORK/pip/velt_crypt/py.typed" -a \
  -f "$WORK/pip/velt_crypt-1.1.0.dist-info/METADATA"
check "the pip-installed module finds the library through the loader" python_md5 "$WORK/pip" LD_LIBRARY_PATH="$LIB"

# pkg-config, with the strict C flags a careful host uses.
export PKG_CONFIG_PATH="$LIB/pkgconfig"
check "pkg-config --modversion" pkg-config --exists --exact-version=1.1.0 velt-crypt
check "build with pkg-config" bash -c "'$CC' -std=c99 -Wall -Wextra -Wpedantic -Wconversion -Werror \
  '$CONSUMER/consumer.c' -o '$WORK/by_pkgconfig' \$(pkg-config --cflags --libs velt-crypt) -Wl,-rpath,'$LIB'"
check "run the pkg-config build" "$WORK/by_pkgconfig"

# find_package.
check "configure with find_package" cmake -S "$CONSUMER" -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$PREFIX" \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_BUILD_TYPE=Release
check "build with find_package" cmake --build "$WORK/consumer"
check "run the C find_package build" "$WORK/consumer/consumer_c"
check "run the C++ find_package build" "$WORK/consumer/consumer_cpp"

finish
