#!/usr/bin/env bash
# Checks the bindings' types with each language's own checker, on a sample
# host program that must pass and one of marked mistakes ("# error" or
# "// error" at the end of a line) that must fail on exactly those lines.
#   python  mypy --strict (Debian's python3-mypy) on tests/hosts/types/host*.py
#   node    tsc --strict --noEmit (TypeScript and @types/node from the npm
#           registry, pinned with their hashes in tests/hosts/types/package-lock.json)
#           on tests/hosts/types/host*.ts
# Usage: types_test.sh python|node SOURCE_DIR
set -euo pipefail
LANGUAGE="$1" SOURCE="$(cd "$2" && pwd)"
TYPES="$SOURCE/tests/hosts/types"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# expect_errors FILE OUTPUT: the checker's errors are on the marked lines of FILE, all of them.
expect_errors() {
  local want got
  want="$(grep -n -E '(#|//) error' "$1" | cut -d: -f1 | sort -n | tr '\n' ' ')"
  got="$(grep -o -E "$(basename "$1")(:|\()[0-9]+" <<<"$2" | grep -o -E '[0-9]+$' | sort -n -u | tr '\n' ' ')"
  if [ "$want" != "$got" ]; then
    echo "FAIL: $(basename "$1"): errors on lines '$got', the marked lines are '$want'"
    echo "$2"
    exit 1
  fi
  echo "ok: $(basename "$1") fails on its marked lines ($want)"
}

case "$LANGUAGE" in
  python)
    python=python3
    "$python" -c 'import mypy' 2>/dev/null || python=/usr/bin/python3
    "$python" -c 'import mypy' 2>/dev/null || { echo "mypy not found: scripts/deps.sh installs it (python3-mypy)"; exit 1; }
    # The package as git holds it: the _location.py that pip install -e writes
    # into the source folder (the release test does, beside this one) is not
    # part of it and would change what mypy sees.
    mkdir python
    cp -r "$SOURCE/bindings/python/velt_crypt" python/
    rm -rf python/velt_crypt/_location.py python/velt_crypt/__pycache__
    export MYPYPATH="$WORK/python"
    flags=(--strict --no-incremental --cache-dir="$WORK/cache")
    "$python" -m mypy "${flags[@]}" "$WORK/python/velt_crypt"
    "$python" -m mypy "${flags[@]}" "$TYPES/host.py"
    out="$("$python" -m mypy "${flags[@]}" "$TYPES/host_wrong.py" 2>&1)" && { echo "FAIL: mypy passed host_wrong.py"; exit 1; }
    expect_errors "$TYPES/host_wrong.py" "$out"
    ;;
  node)
    command -v npm >/dev/null || { echo "npm not found: scripts/deps.sh installs it (npm)"; exit 1; }
    cp "$TYPES/package.json" "$TYPES/package-lock.json" .
    npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    mkdir -p node_modules/velt-crypt
    cp "$SOURCE"/bindings/node/{package.json,index.js,index.d.ts} node_modules/velt-crypt/
    cp "$TYPES"/host.ts "$TYPES"/host_wrong.ts .
    tsc=(node_modules/.bin/tsc --strict --noEmit --target es2020 --module commonjs --moduleResolution node
         --types node --pretty false)
    "${tsc[@]}" host.ts
    echo "ok: host.ts"
    out="$("${tsc[@]}" host_wrong.ts 2>&1)" && { echo "FAIL: tsc passed host_wrong.ts"; exit 1; }
    expect_errors host_wrong.ts "$out"
    ;;
  *) echo "usage: $0 python|node SOURCE_DIR" >&2; exit 2 ;;
esac
