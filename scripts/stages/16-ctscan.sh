# ctscan: the machine code of the vector functions (namespace velt::vec) in the library built
# with the shipped flags: no conditional branch but on loop counters, no memory index but a
# counter, no masked memory access (scripts/ctscan.py names every function it scanned).
register_stage ctscan native default
stage_ctscan() {
  if [ "$(uname -m)" != x86_64 ]; then
    echo "ctscan: not an x86-64 machine, skipped"
    return 0
  fi
  scripts/deps.sh binutils python3
  cmake -S . -B build/dudect -DCMAKE_BUILD_TYPE=Release -DVELT_WARNINGS_AS_ERRORS=ON \
    -DVELT_BUILD_DUDECT=ON >/dev/null
  cmake --build build/dudect -j"$jobs" --target Velt_Crypt
  python3 scripts/ctscan.py build/dudect/libVelt_Crypt.so
}
