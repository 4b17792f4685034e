#!/usr/bin/env bash
# The command-line tool end to end: every subcommand round-trips with its
# partner, keys come from options and files, texts from arguments and
# standard input, and bad input gives the status's message and exit code.
# Usage: velt_crypt_cli_test.sh PATH/TO/velt-crypt VERSION PATH/TO/velt-crypt.1
set -uo pipefail
TOOL="$1" VERSION="$2" MANPAGE="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# expect_eq WHAT GOT WANT
expect_eq() {
  if [ "$2" == "$3" ]; then pass; else fail "$1: got '$2', want '$3'"; fi
}

# expect_status WHAT CODE STATUS_NAME -- COMMAND...: the exit code, and the
# status's name on standard error, nothing on standard output.
expect_status() {
  local what="$1" code="$2" name="$3"
  shift 4
  "$@" >"$WORK/out" 2>"$WORK/err" </dev/null
  local rc=$?
  if [ "$rc" -ne "$code" ]; then fail "$what: exit $rc, want $code"; return; fi
  if ! grep -q "$name" "$WORK/err"; then fail "$what: stderr lacks $name: $(cat "$WORK/err")"; return; fi
  if [ -s "$WORK/out" ]; then fail "$what: wrote to stdout"; return; fi
  pass
}

# Texts: empty, one byte, a whole block, several blocks, bytes above 0x7F.
TEXTS=("" "a" "0123456789abcdef" "Attack at dawn, and bring the maps: all of them." $'caf\xc3\xa9 \xff\x80')
KEYS=("" "k" "correct horse battery staple")

# ---- block ciphers: encrypt | decrypt, key from option and from file --------------
for family in aes des blowfish; do
  for text in "${TEXTS[@]}"; do
    for key in "${KEYS[@]}"; do
      cipher="$("$TOOL" "$family-encrypt" --key "$key" -- "$text")" || { fail "$family-encrypt"; continue; }
      [[ "$cipher" =~ ^[0-9A-F]+$ ]] && pass || fail "$family-encrypt output not uppercase hex: $cipher"
      back="$("$TOOL" "$family-decrypt" --key "$key" "$cipher")"
      expect_eq "$family round trip '$text' / '$key'" "$back" "$text"
      # Lowercase ciphertext from standard input, key from a file.
      printf '%s' "$key" >"$WORK/key"
      back="$(printf '%s\n' "${cipher,,}" | "$TOOL" "$family-decrypt" --key-file "$WORK/key" -)"
      expect_eq "$family round trip via stdin and key file" "$back" "$text"
    done
  done
  # The text read from standard input byte for byte, line break included.
  cipher="$(printf 'two\nlines\n' | "$TOOL" "$family-encrypt" -k key -n -)"
  "$TOOL" "$family-decrypt" -k key -n "$cipher" >"$WORK/plain"
  printf 'two\nlines\n' | cmp -s - "$WORK/plain" && pass || fail "$family: stdin text not kept whole"
  # A key file's final line break is not part of the key.
  printf 'secret\n' >"$WORK/key"
  expect_eq "$family key file line break" "$("$TOOL" "$family-encrypt" --key-file "$WORK/key" x)" \
    "$("$TOOL" "$family-encrypt" --key=secret x)"

  expect_status "$family-decrypt of 15 digits" 2 STATUS_BAD_LENGTH -- \
    "$TOOL" "$family-decrypt" -k k 0123456789ABCDE
  expect_status "$family-decrypt of nothing" 2 STATUS_BAD_LENGTH -- "$TOOL" "$family-decrypt" -k k ""
done

# ---- Base64 --------------------------------------------------------------------------
for text in "${TEXTS[@]}"; do
  [ -z "$text" ] && continue
  b64="$("$TOOL" base64-encode -- "$text")"
  expect_eq "base64 against coreutils '$text'" "$b64" "$(printf '%s' "$text" | base64 -w0)"
  expect_eq "base64 round trip '$text'" "$("$TOOL" base64-decode "$b64")" "$text"
  expect_eq "base64 round trip via stdin" "$(printf '%s\n' "$b64" | "$TOOL" base64-decode -)" "$text"
done
# Decoded bytes are written whole, zero bytes included.
"$TOOL" base64-decode -n AEEA >"$WORK/bytes"
printf '\0A\0' | cmp -s - "$WORK/bytes" && pass || fail "base64-decode lost zero bytes"
expect_status "base64-encode of nothing" 2 STATUS_BAD_LENGTH -- "$TOOL" base64-encode ""
expect_status "base64-decode of 3 characters" 2 STATUS_BAD_LENGTH -- "$TOOL" base64-decode QUJ
expect_status "base64-decode with a space" 3 STATUS_BAD_CHARACTER -- "$TOOL" base64-decode "QU D"
expect_status "base64-decode with '=' inside" 3 STATUS_BAD_CHARACTER -- "$TOOL" base64-decode "QQ=A"

# ---- digests against coreutils -----------------------------------------------------
for text in "${TEXTS[@]}"; do
  want="$(printf '%s' "$text" | md5sum | cut -d' ' -f1)"
  expect_eq "md5 '$text'" "$("$TOOL" md5 -- "$text")" "${want^^}"
  want="$(printf '%s' "$text" | sha512sum | cut -d' ' -f1)"
  expect_eq "sha512 '$text' from stdin" "$(printf '%s' "$text" | "$TOOL" sha512 -)" "${want^^}"
done

# ---- RSA -----------------------------------------------------------------------------
"$TOOL" rsa-keygen --size 0 >"$WORK/rsa0" 2>"$WORK/rsa0.err" && pass || fail "rsa-keygen --size 0"
[ ! -s "$WORK/rsa0.err" ] && pass || fail "rsa-keygen wrote progress to a stderr that is no terminal"
modulus="$(sed -n 1p "$WORK/rsa0")" exponent="$(sed -n 2p "$WORK/rsa0")"
[[ "$modulus" =~ ^[0-9A-F]{32}$ ]] && pass || fail "rsa-keygen modulus: $modulus"
[[ "$exponent" =~ ^([0-9A-F]{2})+$ ]] && pass || fail "rsa-keygen exponent: $exponent"
head -n1 "$WORK/rsa0" >"$WORK/rsa0.pub"
printf '%s\n' "$exponent" >"$WORK/rsa0.exp"
for text in "${TEXTS[@]}"; do
  [ -z "$text" ] && continue
  # The public key alone to encrypt; the key file with both lines to decrypt.
  cipher="$("$TOOL" rsa-encrypt --key-file "$WORK/rsa0.pub" -- "$text")"
  expect_eq "rsa round trip '$text'" "$("$TOOL" rsa-decrypt --key-file "$WORK/rsa0" "$cipher")" "$text"
  back="$(printf '%s\n' "$cipher" | "$TOOL" rsa-decrypt --modulus "$modulus" --exponent-file "$WORK/rsa0.exp" -)"
  expect_eq "rsa round trip via stdin '$text'" "$back" "$text"
done
# 7 and 13 bytes: two and three blocks of 32 digits.
expect_eq "rsa block count" "$("$TOOL" rsa-encrypt --modulus-file "$WORK/rsa0.pub" 1234567 | tr -d '\n' | wc -c)" 64
expect_eq "rsa block count" "$("$TOOL" rsa-encrypt --modulus "$modulus" 1234567890123 | tr -d '\n' | wc -c)" 96
expect_eq "rsa of nothing" "$("$TOOL" rsa-encrypt --modulus "$modulus" "")" ""
"$TOOL" rsa-keygen --size 2 >"$WORK/rsa2" && pass || fail "rsa-keygen --size 2"
cipher="$("$TOOL" rsa-encrypt --key-file "$WORK/rsa2" "${TEXTS[3]}")"
expect_eq "rsa size 2 round trip" "$("$TOOL" rsa-decrypt --key-file "$WORK/rsa2" "$cipher")" "${TEXTS[3]}"

expect_status "rsa-keygen --size 6" 4 STATUS_BAD_SIZE -- "$TOOL" rsa-keygen --size 6
expect_status "rsa-keygen --size -1" 4 STATUS_BAD_SIZE -- "$TOOL" rsa-keygen --size -1
expect_status "rsa-keygen --size x" 64 "needs a number" -- "$TOOL" rsa-keygen --size x
expect_status "rsa-encrypt, 48-digit modulus" 2 STATUS_BAD_LENGTH -- \
  "$TOOL" rsa-encrypt --modulus "${modulus}0123456789ABCDEF" text
expect_status "rsa-decrypt, odd exponent" 2 STATUS_BAD_LENGTH -- \
  "$TOOL" rsa-decrypt --modulus "$modulus" --exponent 123 "$cipher"
expect_status "rsa-decrypt, wrong exponent" 6 STATUS_INVALID_VALUE -- \
  "$TOOL" rsa-decrypt --modulus "$modulus" --exponent 01 "$("$TOOL" rsa-encrypt --key-file "$WORK/rsa0" abc)"
expect_status "rsa-decrypt, block above the modulus" 7 STATUS_OUT_OF_RANGE -- \
  "$TOOL" rsa-decrypt --key-file "$WORK/rsa0" FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
expect_status "rsa-decrypt without exponent" 64 "private exponent is needed" -- \
  "$TOOL" rsa-decrypt --key-file "$WORK/rsa0.pub" "$cipher"

# ---- errors of the command line itself ---------------------------------------------
expect_status "no key" 64 "key is needed" -- "$TOOL" aes-encrypt text
expect_status "no text" 64 "missing TEXT" -- "$TOOL" aes-encrypt -k k
expect_status "unknown option" 64 "unknown option" -- "$TOOL" aes-encrypt -k k --frobnicate x
expect_status "unknown command" 64 "unknown command" -- "$TOOL" rot13 x
# An input that cannot be read says why, in the system's words.
expect_status "missing key file" 66 "cannot read .*none: No such file or directory" -- \
  "$TOOL" aes-encrypt --key-file "$WORK/none" x
expect_status "key file that is a directory" 66 "cannot read .*: Is a directory" -- \
  "$TOOL" aes-encrypt --key-file "$WORK" x
expect_status "standard input that is a directory" 66 "cannot read standard input: Is a directory" -- \
  bash -c "'$TOOL' md5 - <'$WORK'"
printf 'ab\0cd' >"$WORK/nul"
expect_status "zero byte in the text" 3 "STATUS_BAD_CHARACTER (-3): the text holds a zero byte" -- \
  bash -c "'$TOOL' aes-encrypt -k k - <'$WORK/nul'"
expect_status "space in Base64" 3 "STATUS_BAD_CHARACTER (-3): .*outside the accepted alphabet" -- \
  "$TOOL" base64-decode "QU D"
if [ -w /dev/full ]; then
  expect_status "result that cannot be written" 74 "cannot write the result: No space left" -- \
    bash -c "'$TOOL' md5 abc >/dev/full"
fi

# ---- output bound for a terminal ---------------------------------------------------
# Run under a pseudo-terminal: standard output and error both reach it.
on_terminal() {
  python3 -c 'import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
sys.stdout.buffer.write(out)' "$@"
}
escape_b64="$(printf '\033[2Jhi' | base64 -w0)"
on_terminal "$TOOL" base64-decode "$escape_b64" >"$WORK/tty"
grep -q 'warning: the result is not printable text' "$WORK/tty" && grep -qF '\x1B[2Jhi' "$WORK/tty" &&
  ! grep -q $'\033' "$WORK/tty" && pass || fail "non-printable bytes reached the terminal: $(cat -v "$WORK/tty")"
on_terminal "$TOOL" aes-decrypt -k k "$("$TOOL" aes-encrypt -k k $'caf\xc3\xa9\tok')" >"$WORK/tty"
! grep -q warning "$WORK/tty" && grep -q $'caf\xc3\xa9' "$WORK/tty" && pass ||
  fail "printable UTF-8 text on a terminal got a warning: $(cat -v "$WORK/tty")"
"$TOOL" base64-decode -n "$escape_b64" 2>"$WORK/err" >"$WORK/bytes"
printf '\033[2Jhi' | cmp -s - "$WORK/bytes" && [ ! -s "$WORK/err" ] && pass ||
  fail "a file did not get the raw bytes without a warning"

# ---- help, version and manual page ----------------------------------------------
"$TOOL" --help >"$WORK/help" && pass || fail "--help"
expect_eq "--version" "$("$TOOL" --version)" "velt-crypt $VERSION"
grep -q '^\.TH VELT-CRYPT 1 .*"Velt_Crypt '"$VERSION"'"' "$MANPAGE" && pass || fail "manual page version"
if command -v groff >/dev/null; then
  warnings="$(groff -man -Tutf8 -ww -z "$MANPAGE" 2>&1)"
  expect_eq "manual page formats without warnings" "$warnings" ""
fi
for cmd in $(sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\)  .*/\1/p' "$WORK/help"); do
  "$TOOL" "$cmd" --help >"$WORK/cmdhelp" && grep -q "usage: velt-crypt $cmd" "$WORK/cmdhelp" &&
    pass || fail "$cmd --help"
  grep -q "^\.B $cmd\$" "$MANPAGE" && pass || fail "the manual page lacks $cmd"
done
for code in 2 3 4 5 6 7 64 66 74; do
  grep -q "^  $code  *[A-Za-z]" "$WORK/help" && pass || fail "--help lacks exit status $code"
done

# ---- the demo ------------------------------------------------------------------------
"$TOOL" demo >"$WORK/demo" && pass || fail "demo: $(cat "$WORK/demo")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
