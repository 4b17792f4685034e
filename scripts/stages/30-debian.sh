# debian: the Debian packages built with debian/ (scripts/package-debian.sh) twice, in two
# folders at once, which must give the same bytes (tests/debian/reproducible_test.sh); then
# lintian, the packages' contents and hardening, and an install into a clean Debian root with
# hosts built there (tests/debian/packages_test.sh). Its own lane: it runs beside the suite.
register_stage debian packages default
stage_debian() {
  scripts/deps.sh lintian debootstrap devscripts blhc
  local dir=build/debian half=$(((jobs + 1) / 2)) first
  rm -rf "$dir/first" "$dir/second-build"
  VELT_JOBS=$half scripts/package-debian.sh "$dir/first/out" "$dir/first" >"$dir/first.log" 2>&1 &
  first=$!
  VELT_JOBS=$half scripts/package-debian.sh "$dir/second-build/out" "$dir/second-build"
  wait "$first" || { cat "$dir/first.log"; return 1; }
  cat "$dir/first.log"
  bash tests/debian/reproducible_test.sh "$dir/first/out" "$dir/second-build/out"
  bash tests/debian/packages_test.sh "$dir/first/out" "$dir/first/build.log" "$dir/roots"
}
