#!/usr/bin/env bash
# Runs a Windows program under Wine, without a display and without standard
# input: wine-run.sh [--wine32 LOADER] PROGRAM.exe [ARGS...]. The Wine prefix
# is $WINEPREFIX (required, so that test runs never touch ~/.wine); it is
# created on first use. --wine32 names the loader of a 32-bit Wine (unpacked
# by scripts/windows.sh) for 32-bit programs, whose prefix is a 32-bit one.
#
# Wine can exit 0 when a program did not start at all. When VELT_WINE_EXPECT
# is set (an extended regular expression, such as GoogleTest's PASSED line),
# the run fails unless the program's standard output has a matching line.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix folder to use}"
WINE=${VELT_WINE:-/usr/lib/wine/wine64}
WINESERVER=${VELT_WINESERVER:-/usr/lib/wine/wineserver}
if [ "${1:-}" = "--wine32" ]; then
  WINE=$2
  export WINEARCH=win32
  shift 2
fi
export WINEPREFIX WINESERVER
export WINEDEBUG=-all
# No Mono or Gecko: their installers would ask for a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Several tests may start at once: one of them creates the prefix, the others
# wait for it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$WINE" wineboot --init </dev/null >/dev/null 2>&1 || true
      "$WINESERVER" -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# The server, and the Wine services that the first program of a session
# starts, linger for a few seconds after the last program ends. They must not
# inherit the caller's pipes, or the caller would wait for them: the program's
# output goes to files, passed on when the program has ended.
"$WINESERVER" -p3 </dev/null >/dev/null 2>&1 || true
out="$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
err="$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -f "$out" "$err"' EXIT
status=0
"$WINE" "$@" </dev/null >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
if [ "$status" -eq 0 ] && [ -n "${VELT_WINE_EXPECT:-}" ] && ! grep -Eq "$VELT_WINE_EXPECT" "$out"; then
  echo "wine-run.sh: no line matching '$VELT_WINE_EXPECT' in the output of $1: it did not run to the end" >&2
  status=1
fi
exit "$status"
