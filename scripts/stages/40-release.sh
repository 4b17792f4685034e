# release: every package of a release, built by scripts/release.sh into build/dist (with its
# SHA256SUMS), built once more from a copy of the sources in another folder and compared byte
# for byte, then installed and tested as users install each (tests/release/release_test.sh).
register_stage release release default
stage_release() {
  scripts/deps.sh git python3 python3-venv clang lld llvm unzip openssl wine64 libc6-i386 \
    libz-mingw-w64
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
  local deps=$PWD/build/release-deps copy=$PWD/build/release-copy
  VELT_RELEASE_DEPS=$deps scripts/release.sh build/dist build/dist-work

  echo "== the same sources in another folder"
  rm -rf "$copy"
  mkdir -p "$copy/src"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$copy/src"
  VELT_RELEASE_DEPS=$deps "$copy/src/scripts/release.sh" "$copy/dist" "$copy/work" >"$copy/release.log" 2>&1 ||
    { cat "$copy/release.log"; return 1; }
  # The packages, and the libraries, DLLs, import libraries and .def files they were made of.
  # A Debian build's .buildinfo and .changes state its date and folder: they are left out, of
  # SHA256SUMS too.
  local f n=0 differ=() sums='\.(buildinfo|changes)$'
  cmp -s <(grep -Ev "$sums" build/dist/SHA256SUMS) <(grep -Ev "$sums" "$copy/dist/SHA256SUMS") ||
    differ+=(dist/SHA256SUMS)
  while IFS= read -r f; do
    n=$((n + 1))
    cmp -s "build/$f" "$copy/${f#dist-}" || differ+=("$f")
  done < <(cd build && find dist -maxdepth 1 -type f ! -name '*.buildinfo' ! -name '*.changes' \
      ! -name SHA256SUMS &&
    find dist-work/lib \( -name 'libVelt_Crypt.so.*.*' -o -name Velt_Crypt.dll -o \
      -name Velt_Crypt.dll.a -o -name Velt_Crypt.def \) -type f &&
    find dist-work/stage/windows -name '*.lib')
  [ ${#differ[@]} -eq 0 ] || { echo "differ between the two builds: ${differ[*]}"; return 1; }
  echo "reproducible: $n files identical in both builds"

  # The 32-bit Wine for the x86 host, unpacked as scripts/windows.sh does.
  scripts/debian-packages.sh "$deps/wine32" i386 wine32 libwine wine32-preloader
  cp /usr/i686-w64-mingw32/lib/zlib1.dll "$deps/wine32/root/usr/lib/i386-linux-gnu/wine/i386-windows/"
  VELT_RELEASE_WINE32=$deps/wine32/root VELT_RELEASE_WINEPREFIX=$deps/wine \
    bash tests/release/release_test.sh build/dist .
}
