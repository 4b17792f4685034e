# ct: the constant-time checks: programs that mark secrets undefined, under valgrind memcheck.
register_stage ct native default
stage_ct() {
  scripts/deps.sh valgrind
  cmake --preset ct >/dev/null
  cmake --build --preset ct -j"$jobs"
  ctest --preset ct -j"$jobs"
}
