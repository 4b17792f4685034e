# Sourced by the install tests: a scratch folder WORK removed on exit, and
# check WHAT COMMAND..., which counts COMMAND's success and shows its output
# when it fails; finish prints the counts and gives the exit status.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
passed=0 failed=0
check() {
  local what="$1"; shift
  if "$@" >"$WORK/log" 2>&1; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; cat "$WORK/log"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
