#!/usr/bin/env bash
# Builds and runs one host binding's test program against the built library,
# found the way an installed one would be: by its runtime name
# libVelt_Crypt.so.1 alone (no development link beside it).
#   csharp  VeltCrypt.cs compiled by mono's mcs into VeltCrypt.dll with its dllmap and XML docs
#   pascal  the VeltCrypt unit compiled by Free Pascal, linked against the library
#   node    the Node package with koffi from the npm registry (lockfile, hashes checked)
# Usage: hosts_test.sh csharp|pascal|node LIBRARY SOURCE_DIR
set -euo pipefail
HOST="$1" LIBRARY="$2" SOURCE="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
ANSWERS="$SOURCE/tests/hosts/known_answers.tsv"
need() { command -v "$1" >/dev/null || { echo "$1 not found: scripts/deps.sh installs it ($2)"; exit 1; }; }

mkdir "$WORK/lib"
cp "$LIBRARY" "$WORK/lib/libVelt_Crypt.so.1"
export LD_LIBRARY_PATH="$WORK/lib"
cd "$WORK"
case "$HOST" in
  csharp)
    need mcs mono-mcs
    # Every public member documented: a missing XML comment (CS1591) is an error.
    mcs -langversion:7 -warnaserror -warnaserror+:CS1591 -doc:VeltCrypt.xml -target:library -out:VeltCrypt.dll \
      "$SOURCE/bindings/csharp/VeltCrypt.cs"
    cp "$SOURCE/bindings/csharp/VeltCrypt.dll.config" .
    mcs -langversion:7 -warnaserror -r:VeltCrypt.dll -out:VeltCryptTest.exe "$SOURCE/tests/hosts/VeltCryptTest.cs"
    mono VeltCryptTest.exe "$ANSWERS"
    ;;
  pascal)
    need fpc fp-compiler
    # Linking needs the development name; running needs only the runtime one.
    mkdir link && ln -s "$WORK/lib/libVelt_Crypt.so.1" link/libVelt_Crypt.so
    fpc -vewn -Sew -FU"$WORK" -Fu"$SOURCE/bindings/pascal" -Fl"$WORK/link" -o"$WORK/velt_crypt_test" \
      "$SOURCE/tests/hosts/velt_crypt_test.pas" >fpc.log || { cat fpc.log; exit 1; }
    rm -r link
    ./velt_crypt_test "$ANSWERS"
    ;;
  node)
    need node nodejs
    need npm npm
    cp "$SOURCE"/bindings/node/{package.json,package-lock.json,index.js,index.d.ts} .
    # koffi's prebuilt binaries come as packages; its install script is not needed.
    npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
    node "$SOURCE/tests/hosts/node_test.js" "$WORK" "$ANSWERS"
    ;;
  *) echo "usage: $0 csharp|pascal|node LIBRARY SOURCE_DIR" >&2; exit 2 ;;
esac
