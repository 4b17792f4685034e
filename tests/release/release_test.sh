#!/usr/bin/env bash
# Installs each package of a release folder the way its users do, outside the checkout and
# with no library named (VELT_CRYPT_LIBRARY unset), and runs the host tests of tests/hosts
# and bindings/python/tests against it:
#   tests/release/release_test.sh RELEASE_DIR [SOURCE_DIR]
#   python   each wheel's library is of its platform; the linux_x86_64 wheel in a fresh venv,
#            loading the library it carries; pip install of the source folder and pip install -e
#   node     the npm tarball in a scratch project, by the tarball and by path, loading its
#            prebuilds/linux-x64/ library; again after a later `npm install` of another package
#   csharp   the .nupkg unpacked, the tests compiled against its assembly, run under mono with
#            the native library of its runtimes/linux-x64/native/
#   windows  the zip's .def against the header; a host of the MSVC ABI built with clang and
#            lld-link against each Velt_Crypt.lib, run under Wine beside the zip's DLL
# A section name as a third argument runs only that one.
set -euo pipefail
release=$(cd "$1" && pwd)
source_dir=$(cd "${2:-$(dirname "$0")/../..}" && pwd)
only=${3:-}
version=$(sed -n -E 's/^#define VELT_CRYPT_VERSION_STRING "([0-9.]+)".*/\1/p' "$source_dir/include/velt_crypt.h")
answers=$source_dir/tests/hosts/known_answers.tsv
scratch=$(mktemp -d /tmp/velt-release-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
unset VELT_CRYPT_LIBRARY
export PYTHONDONTWRITEBYTECODE=1
cd "$scratch"
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== checksums"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
echo "SHA256SUMS: $(wc -l <"$release/SHA256SUMS") files match"

echo "== every library is of the platform its place names"
python3 "$source_dir/tests/release/check_platforms.py" "$release" "$version"

if want python; then
  echo "== python: the wheel in a fresh venv"
  python3 -m venv "$scratch/venv"
  "$scratch/venv/bin/pip" install -q --no-index --no-deps \
    "$release/velt_crypt-$version-py3-none-linux_x86_64.whl"
  where=$("$scratch/venv/bin/python" -c 'import velt_crypt; print(velt_crypt.library_path())')
  case "$where" in
    "$scratch/venv/"*/site-packages/velt_crypt/libVelt_Crypt.so.1) echo "loads $where" ;;
    *) fail "the installed wheel loads $where, not the library it carries" ;;
  esac
  "$scratch/venv/bin/python" -m unittest discover -s "$source_dir/bindings/python/tests" 2>&1 |
    tail -n 3

  echo "== python: pip install of the source folder, and pip install -e"
  python3 -m venv "$scratch/venv-source"
  "$scratch/venv-source/bin/pip" install -q --no-index "$source_dir/bindings/python"
  "$scratch/venv-source/bin/python" -c '
import velt_crypt, sys
path = velt_crypt.library_path()
assert "/site-packages/velt_crypt/" in path, path
digest = velt_crypt.md5(b"abc")
assert (digest.decode() if isinstance(digest, bytes) else digest) == "900150983CD24FB0D6963F7D28E17F72"
print("source install loads", path)'
  "$scratch/venv-source/bin/pip" install -q --no-index -e "$source_dir/bindings/python"
  "$scratch/venv-source/bin/python" -c '
import os, velt_crypt, sys
package = os.path.dirname(velt_crypt.__file__)
assert package == sys.argv[1], package
path = velt_crypt.library_path()
assert os.path.exists(path) and "site-packages" not in path, path
digest = velt_crypt.md5(b"abc")
assert (digest.decode() if isinstance(digest, bytes) else digest) == "900150983CD24FB0D6963F7D28E17F72"
print("editable install: the package of", package, "with", os.path.realpath(path))' \
    "$source_dir/bindings/python/velt_crypt"
fi

if want node; then
  # The library a Node process has mapped after a call.
  loaded_by_node() {
    (cd "$1" && node -e '
      const velt = require("velt-crypt");
      if (velt.md5("abc") !== "900150983CD24FB0D6963F7D28E17F72") throw new Error("md5");
      const maps = require("fs").readFileSync("/proc/self/maps", "utf8").split("\n");
      const lib = maps.filter((l) => l.includes("libVelt_Crypt")).map((l) => l.split(/\s+/).pop());
      console.log([...new Set(lib)].join(" "));')
  }
  node_project() {
    # The package's folder: in the project's node_modules, or the folder it links to.
    local project=$1 spec=$2 package=$3 where
    mkdir -p "$project"
    (cd "$project" && npm init -y >/dev/null &&
      npm install --no-audit --no-fund --loglevel=error "$spec" >/dev/null)
    for round in installed "after npm install is-number"; do
      where=$(loaded_by_node "$project")
      case "$where" in
        "$package/prebuilds/linux-x64/libVelt_Crypt.so.1") ;;
        *) fail "node ($spec, $round) loads '$where', not the package's prebuilds/linux-x64/" ;;
      esac
      echo "$round: loads $where"
      node "$source_dir/tests/hosts/node_test.js" "$project/node_modules/velt-crypt" "$answers"
      if [ "$round" = installed ]; then
        (cd "$project" && npm install --no-audit --no-fund --loglevel=error is-number >/dev/null)
      fi
    done
  }
  echo "== node: from the tarball"
  node_project "$scratch/node-tarball" "$release/velt-crypt-$version.tgz" \
    "$scratch/node-tarball/node_modules/velt-crypt"
  echo "== node: by path (the unpacked tarball)"
  mkdir -p "$scratch/node-unpacked"
  tar -xzf "$release/velt-crypt-$version.tgz" -C "$scratch/node-unpacked"
  node_project "$scratch/node-path" "$scratch/node-unpacked/package" "$scratch/node-unpacked/package"
  echo "== node: a library that cannot be loaded is named in the error"
  message=$(cd "$scratch/node-path" && VELT_CRYPT_LIBRARY=/nonexistent/libVelt_Crypt.so.1 \
    node -e 'try { require("velt-crypt").md5("") } catch (e) { console.log(e.message) }')
  [[ "$message" == *"/nonexistent/libVelt_Crypt.so.1"*VELT_CRYPT_LIBRARY* ]] ||
    fail "the load error says: $message"
  echo "$message"
fi

if want csharp; then
  echo "== csharp: the tests against the .nupkg's assembly and native library"
  mkdir -p "$scratch/nuget" "$scratch/app"
  (cd "$scratch/nuget" && unzip -q "$release/VeltCrypt.$version.nupkg")
  lib=$scratch/nuget/lib/netstandard2.0
  mcs -langversion:7 -warnaserror -r:"$lib/VeltCrypt.dll" -out:"$scratch/app/VeltCryptTest.exe" \
    "$source_dir/tests/hosts/VeltCryptTest.cs"
  # The assembly is the package's own (MONO_PATH), so it looks for its native library from
  # there; the dynamic loader's log says which file it opened.
  MONO_PATH=$lib LD_DEBUG=files LD_DEBUG_OUTPUT=$scratch/ld mono "$scratch/app/VeltCryptTest.exe" "$answers"
  opened=$(grep -ho 'calling init: .*libVelt_Crypt[^ ]*' "$scratch"/ld.* | sed 's/calling init: //' | sort -u)
  [ "$opened" = "$scratch/nuget/runtimes/linux-x64/native/libVelt_Crypt.so" ] ||
    fail "mono loaded '$opened', not the package's runtimes/linux-x64/native/libVelt_Crypt.so"
  echo "loads $opened"
fi

if want windows; then
  echo "== windows: the zip's .def and MSVC import libraries"
  unzip -q "$release/Velt_Crypt-$version-windows.zip" -d "$scratch/windows"
  bundle=$scratch/windows/Velt_Crypt-$version-windows
  declared=$(sed -n -E 's/^VELT_CRYPT_API CryptStatus ([A-Za-z0-9]+)\(.*/\1/p' "$source_dir/include/velt_crypt.h" | sort)
  [ "$(echo "$declared" | wc -l)" = 13 ] || fail "the header declares $(echo "$declared" | wc -l) functions"
  for arch in x64 x86; do
    for f in Velt_Crypt.dll Velt_Crypt.def Velt_Crypt.lib Velt_Crypt.dll.a; do
      [ -s "$bundle/$arch/$f" ] || fail "$arch/$f missing from the zip"
    done
    listed=$(sed -n -E 's/^[[:space:]]+([A-Za-z0-9]+)([[:space:]]+@[0-9]+)?[[:space:]]*$/\1/p' "$bundle/$arch/Velt_Crypt.def" | sort)
    [ "$listed" = "$declared" ] || fail "$arch/Velt_Crypt.def lists: $listed"
  done
  for f in include/velt_crypt.h include/velt_crypt_size.h include/velt_crypt.hpp LICENSE README.md CHANGELOG.md; do
    [ -s "$bundle/$f" ] || fail "$f missing from the zip"
  done
  echo ".def files: the header's 13 functions"
  wine32_root=${VELT_RELEASE_WINE32:-}
  for arch in x64 x86; do
    case "$arch" in
      x64) machine=i386:x86-64 target=x86_64-pc-windows-msvc link_machine=x64
        k32=$'GetStdHandle\nWriteFile\nExitProcess' kill=() ;;
      x86) machine=i386 target=i686-pc-windows-msvc link_machine=x86
        k32=$'GetStdHandle@4\nWriteFile@20\nExitProcess@4' kill=(-k) ;;
    esac
    dir=$scratch/msvc-$arch
    mkdir -p "$dir"
    # kernel32's import library, for the host's output and exit, made the same way.
    printf 'LIBRARY kernel32.dll\nEXPORTS\n%s\n' "$k32" >"$dir/kernel32.def"
    llvm-dlltool -m "$machine" "${kill[@]}" -d "$dir/kernel32.def" -l "$dir/kernel32.lib"
    clang --target="$target" -ffreestanding -fno-builtin -fno-stack-protector -O1 -Wall -Wextra \
      -Werror -I"$bundle/include" -c "$source_dir/tests/release/msvc_host.c" -o "$dir/host.obj"
    lld-link /nologo /machine:"$link_machine" /subsystem:console /entry:start /nodefaultlib \
      /out:"$dir/host.exe" "$dir/host.obj" "$bundle/$arch/Velt_Crypt.lib" "$dir/kernel32.lib"
    cp "$bundle/$arch/Velt_Crypt.dll" "$dir/"
    run=("$source_dir/scripts/wine-run.sh")
    if [ "$arch" = x86 ]; then
      [ -n "$wine32_root" ] || { echo "x86: linked; no 32-bit Wine given (VELT_RELEASE_WINE32)"; continue; }
      run+=(--wine32 "$wine32_root/usr/lib/wine/wine")
    fi
    (cd "$dir" && WINEPREFIX=${VELT_RELEASE_WINEPREFIX:-$scratch/wine}-$arch \
      VELT_WINE_EXPECT='all checks passed' "${run[@]}" host.exe 2>/dev/null) ||
      fail "$arch: the host linked against Velt_Crypt.lib failed under Wine"
    echo "$arch: linked by lld-link against Velt_Crypt.lib, passed under Wine"
  done
fi
echo "release test: passed"
