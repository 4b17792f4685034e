#!/usr/bin/env bash
# Builds every artefact of a release into one folder with its SHA256SUMS:
#   scripts/release.sh OUTDIR [WORKDIR]
# OUTDIR receives
#   velt_crypt-VERSION-py3-none-linux_{x86_64,aarch64,s390x,i686}.whl
#                                  Python wheels, each carrying its library
#   velt-crypt-VERSION.tgz         the npm package: prebuilds/PLATFORM-ARCH/ for linux-x64,
#                                  linux-arm64, linux-s390x, linux-ia32, win32-x64, win32-ia32,
#                                  koffi bundled
#   VeltCrypt.VERSION.nupkg        the C# assembly with runtimes/RID/native/ libraries
#   Velt_Crypt-VERSION-windows.zip x64/ and x86/: DLL, .def, MSVC import library, MinGW
#                                  import library; the headers, LICENSE, README, CHANGELOG
#   *.deb, .changes, .buildinfo    the Debian packages with their -dbgsym packages and the
#                                  build's records (scripts/package-debian.sh)
#   SHA256SUMS
# WORKDIR (build/dist-work by default) holds the builds: lib/TARGET/ the library per target,
# stage/ the package trees. The cross-built LibTomMath of each target is kept in
# $VELT_RELEASE_DEPS (build/release-deps of this checkout by default), so that a second
# checkout can share it.
#
# Builds are reproducible: the time stamps come from SOURCE_DATE_EPOCH (the commit's time by
# default), the compilers map the source and build folders to fixed names, and every archive
# is written with sorted entries, fixed times and fixed modes. Two runs of the same sources in
# other folders give the same bytes (the release stage checks it).
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 OUTDIR [WORKDIR]" >&2; exit 2; }
# The folders as the caller names them, then the checkout as the current folder.
mkdir -p "$1"
out=$(cd "$1" && pwd)
if [ $# -eq 2 ]; then
  mkdir -p "$2"
  work=$(cd "$2" && pwd)
fi
cd "$(dirname "$0")/.."
root=$PWD
work=${work:-$root/build/dist-work}
mkdir -p "$work"
deps=${VELT_RELEASE_DEPS:-$root/build/release-deps}
jobs=${VELT_JOBS:-$(nproc)}

version=$(sed -n -E 's/^#define VELT_CRYPT_VERSION_STRING "([0-9.]+)".*/\1/p' include/velt_crypt.h)
[ -n "$version" ] || { echo "no version in include/velt_crypt.h" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 1735689600)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C

scripts/deps.sh cmake make g++ libtommath-dev binutils python3 zip unzip llvm mono-mcs openssl dpkg-dev \
  xz-utils g++-aarch64-linux-gnu binutils-aarch64-linux-gnu g++-s390x-linux-gnu \
  binutils-s390x-linux-gnu g++-i686-linux-gnu binutils-i686-linux-gnu \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 g++-mingw-w64-i686-posix \
  binutils-mingw-w64-i686
command -v node >/dev/null || scripts/deps.sh nodejs
command -v npm >/dev/null || scripts/deps.sh npm

# ---- the library for each target ------------------------------------------------------
# TARGET: toolchain file, LibTomMath's compiler triple and flags (empty: Debian's own).
declare -A toolchain=(
  [linux-x64]="" [linux-arm64]=aarch64-linux-gnu [linux-s390x]=s390x-linux-gnu
  [linux-ia32]=i686-linux-gnu [win-x64]=mingw-w64-x86_64 [win-x86]=mingw-w64-i686)
declare -A triple=(
  [linux-arm64]=aarch64-linux-gnu [linux-s390x]=s390x-linux-gnu [linux-ia32]=i686-linux-gnu
  [win-x64]=x86_64-w64-mingw32 [win-x86]=i686-w64-mingw32)
targets=(linux-x64 linux-arm64 linux-s390x linux-ia32 win-x64 win-x86)

build_library() {
  local target=$1 build=$work/lib/$1 args=()
  # Paths never reach the output: the sources as ".", the build folder as "build".
  local maps="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build"
  args+=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=$maps" "-DCMAKE_CXX_FLAGS=$maps")
  if [ -n "${toolchain[$target]}" ]; then
    local t=${triple[$target]} cc cflags="-O2 -fPIC" tommath
    cc=$t-gcc
    case "$target" in
      win-*) cc=$t-gcc-posix; cflags="-O2" ;;
    esac
    [ "$target" = win-x86 ] && cflags="-O2 -mincoming-stack-boundary=2"
    tommath=$deps/$target/libtommath
    # Two releases may run at once and share this folder: one builds, the other waits.
    mkdir -p "$deps"
    (
      flock 9
      scripts/libtommath.sh "$tommath" "$cc" "$t-ar" "$t-ranlib" "$cflags" >/dev/null
    ) 9>"$deps/$target.lock"
    args+=(--toolchain "$root/cmake/${toolchain[$target]}.cmake"
      "-DLIBTOMMATH_INCLUDE_DIR=$tommath/include" "-DLIBTOMMATH_LIBRARY=$tommath/lib/libtommath.a"
      "-DLIBTOMMATH_STATIC_LIBRARY=$tommath/lib/libtommath.a")
    case "$target" in
      # The linker stamps no time into the DLL and states its exports in a .def file.
      win-*) args+=("-DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp -Wl,--output-def,$build/Velt_Crypt.def") ;;
    esac
  fi
  cmake -S "$root" -B "$build" "${args[@]}" >"$work/lib-$target.log" 2>&1 ||
    { cat "$work/lib-$target.log" >&2; exit 1; }
  cmake --build "$build" -j"$jobs" --target Velt_Crypt >>"$work/lib-$target.log" 2>&1 ||
    { tail -n 40 "$work/lib-$target.log" >&2; exit 1; }
}

# The library file of a target's build.
library_file() {
  case "$1" in
    win-*) echo "$work/lib/$1/bin/Velt_Crypt.dll" ;;
    *) echo "$work/lib/$1/libVelt_Crypt.so.$version" ;;
  esac
}

for target in "${targets[@]}"; do
  start=$SECONDS
  build_library "$target"
  echo "== $target: $(library_file "$target") ($((SECONDS - start)) s)"
done

# Fixed times and modes for everything that goes into an archive.
normalise_tree() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
  find "$1" -type f -perm /111 -exec chmod 0755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
# A zip of the folder's contents, entries sorted, no extra attributes.
zip_tree() {
  local dir=$1 zipfile=$2
  rm -f "$zipfile"
  normalise_tree "$dir"
  (cd "$dir" && find . -mindepth 1 -printf '%P\n' | sort | zip -q -X -D -@ "$zipfile")
}

rm -rf "$work/stage"
mkdir -p "$work/stage"
rm -f "$out"/*.whl "$out"/*.tgz "$out"/*.nupkg "$out"/*.zip "$out"/*.deb "$out"/*.ddeb \
  "$out"/*.changes "$out"/*.buildinfo "$out"/SHA256SUMS

# ---- Python wheels ----------------------------------------------------------------------
declare -A wheel_platform=(
  [linux-x64]=linux_x86_64 [linux-arm64]=linux_aarch64 [linux-s390x]=linux_s390x
  [linux-ia32]=linux_i686)
for target in linux-x64 linux-arm64 linux-s390x linux-ia32; do
  python3 - "$root/bindings/python" "$out" "$(library_file "$target")" "${wheel_platform[$target]}" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1] + "/_build")
import velt_build
name = velt_build.build_wheel(sys.argv[2], {"library": sys.argv[3], "platform": sys.argv[4]})
print("== wheel", name)
EOF
done

# ---- npm package ------------------------------------------------------------------------
npm_stage=$work/stage/npm
mkdir -p "$npm_stage"
cp bindings/node/package.json bindings/node/package-lock.json bindings/node/index.js "$npm_stage/"
cp LICENSE "$npm_stage/"
[ -f bindings/node/index.d.ts ] && cp bindings/node/index.d.ts "$npm_stage/"
declare -A node_platform=(
  [linux-x64]=linux-x64 [linux-arm64]=linux-arm64 [linux-s390x]=linux-s390x
  [linux-ia32]=linux-ia32 [win-x64]=win32-x64 [win-x86]=win32-ia32)
for target in "${targets[@]}"; do
  dir=$npm_stage/prebuilds/${node_platform[$target]}
  mkdir -p "$dir"
  case "$target" in
    win-*) cp "$(library_file "$target")" "$dir/Velt_Crypt.dll" ;;
    *) cp "$(library_file "$target")" "$dir/libVelt_Crypt.so.1" ;;
  esac
done
(
  cd "$npm_stage"
  # koffi goes into the package (bundleDependencies): its own files, and its prebuilt
  # binary for every platform the package carries a library for, each checked against the
  # lockfile's hash before it is unpacked.
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
  koffi=$(node -p 'require("./package-lock.json").packages["node_modules/koffi"].version')
  for platform in linux-x64 linux-arm64 linux-ia32 win32-x64 win32-ia32; do
    name=@koromix/koffi-$platform
    [ -d "node_modules/$name" ] && continue
    want=$(node -p "require('./package-lock.json').packages['node_modules/$name'].integrity")
    fetched=$(cd "$work/stage" && npm pack --silent "$name@$koffi")
    got="sha512-$(openssl dgst -sha512 -binary "$work/stage/$fetched" | base64 -w0)"
    [ "$got" = "$want" ] || { echo "$name@$koffi: hash $got, the lockfile has $want" >&2; exit 1; }
    mkdir -p "node_modules/$name"
    tar -xzf "$work/stage/$fetched" -C "node_modules/$name" --strip-components=1 --no-same-owner
    rm "$work/stage/$fetched"
  done
  normalise_tree .
  npm pack --silent --pack-destination "$out" >/dev/null
)
echo "== npm velt-crypt-$version.tgz"

# ---- NuGet-layout package ---------------------------------------------------------------
nuget=$work/stage/nuget
mkdir -p "$nuget/lib/netstandard2.0"
mcs -langversion:7 -warnaserror -target:library -pathmap:"$root"=. \
  -out:"$nuget/lib/netstandard2.0/VeltCrypt.dll" bindings/csharp/VeltCrypt.cs
cp bindings/csharp/VeltCrypt.dll.config "$nuget/lib/netstandard2.0/"
declare -A rid=([linux-x64]=linux-x64 [linux-arm64]=linux-arm64 [win-x64]=win-x64 [win-x86]=win-x86)
for target in linux-x64 linux-arm64 win-x64 win-x86; do
  mkdir -p "$nuget/runtimes/${rid[$target]}/native"
  case "$target" in
    win-*) cp "$(library_file "$target")" "$nuget/runtimes/${rid[$target]}/native/Velt_Crypt.dll" ;;
    *) cp "$(library_file "$target")" "$nuget/runtimes/${rid[$target]}/native/libVelt_Crypt.so" ;;
  esac
done
cp LICENSE "$nuget/LICENSE.txt"
cp bindings/csharp/README.md "$nuget/README.md"
sed "s/@VERSION@/$version/" bindings/csharp/VeltCrypt.nuspec >"$nuget/VeltCrypt.nuspec"
cat >"$nuget/[Content_Types].xml" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="so" ContentType="application/octet" />
  <Default Extension="config" ContentType="application/octet" />
  <Default Extension="txt" ContentType="application/octet" />
  <Default Extension="md" ContentType="application/octet" />
</Types>
EOF
mkdir -p "$nuget/_rels"
cat >"$nuget/_rels/.rels" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/VeltCrypt.nuspec" Id="R1" />
</Relationships>
EOF
zip_tree "$nuget" "$out/VeltCrypt.$version.nupkg"
echo "== nuget VeltCrypt.$version.nupkg"

# ---- Windows bundle ---------------------------------------------------------------------
bundle=$work/stage/windows/Velt_Crypt-$version-windows
mkdir -p "$bundle/include"
for target in win-x64 win-x86; do
  arch=${target#win-}
  machine=i386:x86-64
  [ "$arch" = x86 ] && machine=i386
  mkdir -p "$bundle/$arch"
  cp "$(library_file "$target")" "$work/lib/$target/Velt_Crypt.dll.a" "$bundle/$arch/"
  # The linker's .def, with the DLL's name; the MSVC import library made from it.
  { echo "LIBRARY Velt_Crypt.dll"; grep -v '^LIBRARY' "$work/lib/$target/Velt_Crypt.def"; } \
    >"$bundle/$arch/Velt_Crypt.def"
  llvm-dlltool -m "$machine" -d "$bundle/$arch/Velt_Crypt.def" -D Velt_Crypt.dll \
    -l "$bundle/$arch/Velt_Crypt.lib"
done
cp include/velt_crypt.h include/velt_crypt_size.h include/velt_crypt.hpp "$bundle/include/"
cp LICENSE README.md CHANGELOG.md "$bundle/"
zip_tree "$work/stage/windows" "$out/Velt_Crypt-$version-windows.zip"
echo "== windows Velt_Crypt-$version-windows.zip"

# ---- Debian packages --------------------------------------------------------------------
scripts/package-debian.sh "$out" "$work/debian"

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | sort |
  xargs -d '\n' sha256sum >SHA256SUMS)
echo "== $out:"
sed 's/^/  /' "$out/SHA256SUMS"
