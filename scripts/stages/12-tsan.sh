# tsan: the concurrency tests under ThreadSanitizer.
register_stage tsan native default
stage_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j"$jobs"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --preset tsan -j"$jobs" -R 'Concurrency'
}
