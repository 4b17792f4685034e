#!/usr/bin/env bash
# The WebAssembly build and its tests: scripts/wasm.sh [package] [browser]
#   package  velt_crypt.wasm with Emscripten (preset wasm, build/wasm), the
#            JavaScript package around it, the C tables and the package's
#            tests under Node (the outputs compared with a native build of the
#            library, build/wasm-native), its declarations under tsc --strict,
#            and the package packed into build/ (npm pack)
#   browser  the page of web/ with the package, served on 127.0.0.1 and driven
#            in the system's Chromium (headless) through its controls; a
#            screenshot is kept in build/wasm/web.png
# Both by default. Installs what is missing first: Debian's emscripten,
# googletest (sources), chromium; the test tools (TypeScript, Playwright's
# driver) from npm with the hashes of tests/wasm/package-lock.json.
# LibTomMath comes from Debian's source package (scripts/libtommath.sh),
# compiled with its allocator set to the library's wiping one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="${VELT_JOBS:-$(nproc)}"
[ $# -gt 0 ] || set -- package browser
build=$root/build/wasm
package=$build/bindings/wasm/package
# Emscripten's JavaScript optimiser needs Debian's acorn, which the machine's
# Node finds only there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

need_node() {
  command -v node >/dev/null && command -v npm >/dev/null || scripts/deps.sh nodejs npm
}

# The test tools from npm, pinned with hashes; the package resolvable by name.
tools() {
  local dir=$build/tools
  mkdir -p "$dir"
  if ! cmp -s tests/wasm/package-lock.json "$dir/package-lock.json" || [ ! -d "$dir/node_modules" ]; then
    cp tests/wasm/package.json tests/wasm/package-lock.json "$dir/"
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
  ln -sfn "$package" "$dir/node_modules/velt-crypt-wasm"
}

wasm_package() {
  local start=$SECONDS
  scripts/deps.sh cmake make emscripten googletest libtommath-dev dpkg-dev xz-utils
  need_node
  scripts/libtommath.sh "$build/libtommath" emcc emar emranlib \
    "-O3 -D'MP_MALLOC(size)=velt_mp_malloc(size)' -D'MP_CALLOC(nmemb,size)=velt_mp_calloc(nmemb,size)' -D'MP_REALLOC(mem,oldsize,newsize)=velt_mp_realloc(mem,newsize)' -D'MP_FREE(mem,size)=velt_mp_free(mem)'"

  echo "== velt_crypt.wasm and the package (warnings as errors)"
  cmake --preset wasm >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
  cmake --build --preset wasm -j"$jobs"

  echo "== the native library beside it, for the comparison"
  local native=$root/build/wasm-native
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >"$native.configure.log" 2>&1 ||
    { cat "$native.configure.log" >&2; exit 1; }
  cmake --build "$native" -j"$jobs" --target Velt_Crypt >/dev/null
  mkdir -p "$native/node"
  cp bindings/node/index.js bindings/node/package.json bindings/node/package-lock.json "$native/node/"
  if [ ! -d "$native/node/node_modules/koffi" ]; then
    # koffi's prebuilt binaries come inside its package; its install script is not needed.
    (cd "$native/node" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi

  echo "== tests under Node"
  VELT_NATIVE_LIBRARY="$native/libVelt_Crypt.so.1" VELT_NODE_PACKAGE="$native/node" \
    ctest --preset wasm -j"$jobs" -LE browser

  echo "== declarations under tsc --strict"
  tools
  cp tests/wasm/tsconfig.json tests/wasm/types_test.mts tests/wasm/types_test.cts "$build/tools/"
  (cd "$build/tools" && node_modules/.bin/tsc -p tsconfig.json)
  echo "declarations: ES module and CommonJS use compile"

  echo "== npm pack"
  (cd "$package" && npm pack --pack-destination "$root/build" --loglevel=error)
  echo "== package: $((SECONDS - start)) s"
}

wasm_browser() {
  scripts/deps.sh chromium
  need_node
  [ -f "$package/index.mjs" ] || wasm_package
  tools
  # The page as it is served: web/ with the package beside it.
  local site=$build/site
  rm -rf "$site"
  mkdir -p "$site/velt-crypt"
  cp web/* "$site/"
  cp "$package/index.mjs" "$package/velt_crypt.wasm" "$site/velt-crypt/"
  echo "== the page in headless Chromium"
  VELT_SITE="$site" VELT_SCREENSHOT="$build/web.png" VELT_TOOLS="$build/tools" \
    ctest --preset wasm -L browser
  echo "screenshot: $build/web.png"
}

for part in "$@"; do
  case "$part" in
    package) wasm_package ;;
    browser) wasm_browser ;;
    *) echo "usage: $0 [package] [browser]" >&2; exit 2 ;;
  esac
done
