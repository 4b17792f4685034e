# dudect: the timing tests of tests/dudect, on the shipped flags (Release), pinned to one core.
# A target whose instruction sets this CPU lacks says so and is skipped.
register_stage dudect native default
stage_dudect() {
  if [ "$(uname -m)" != x86_64 ]; then
    echo "dudect: not an x86-64 machine, skipped"
    return 0
  fi
  cmake -S . -B build/dudect -DCMAKE_BUILD_TYPE=Release -DVELT_WARNINGS_AS_ERRORS=ON \
    -DVELT_BUILD_DUDECT=ON >/dev/null
  cmake --build build/dudect -j"$jobs" --target velt_dudect
  local cpu=$(($(nproc) - 1))
  if command -v taskset >/dev/null; then
    taskset -c "$cpu" build/dudect/tests/dudect/velt_dudect
  else
    build/dudect/tests/dudect/velt_dudect
  fi
}
