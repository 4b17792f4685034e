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
  if ! grep -q -e "$name" "$WORK/err"; then fail "$what: stderr lacks $name: $(cat "$WORK/err")"; return; fi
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
  printf 'secret\r\n' >"$WORK/key"
  expect_eq "$family key file CRLF line break" "$("$TOOL" "$family-encrypt" --key-file "$WORK/key" x)" \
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

# The empty text: its ciphertext is the empty line, which decrypts to nothing.
expect_eq "rsa-decrypt of nothing" "$("$TOOL" rsa-decrypt --key-file "$WORK/rsa0" "" | od -An -c)" ""
"$TOOL" rsa-encrypt --key-file "$WORK/rsa0" "" | "$TOOL" rsa-decrypt --key-file "$WORK/rsa0" - >"$WORK/empty" &&
  [ ! -s "$WORK/empty" ] && pass || fail "rsa round trip of the empty text"
expect_status "rsa-decrypt of nothing, odd exponent" 2 STATUS_BAD_LENGTH -- \
  "$TOOL" rsa-decrypt --modulus "$modulus" --exponent 123 ""

# ---- rsa-keygen --output: a new file of mode 0600 ---------------------------------
# A group, not a subshell, so that its checks count; the umask is put back after.
{
  umask_before="$(umask)"
  umask 022
  "$TOOL" rsa-keygen --size 0 -o "$WORK/out.rsa" && pass || fail "rsa-keygen -o"
  expect_eq "rsa-keygen -o mode" "$(stat -c %a "$WORK/out.rsa")" 600
  expect_eq "rsa-keygen -o lines" "$(grep -cE '^[0-9A-F]+$' "$WORK/out.rsa")" 2
  c="$("$TOOL" rsa-encrypt --key-file "$WORK/out.rsa" hello)"
  expect_eq "rsa-keygen -o key file works" "$("$TOOL" rsa-decrypt --key-file "$WORK/out.rsa" "$c")" hello
  cp "$WORK/out.rsa" "$WORK/out.before"
  expect_status "rsa-keygen -o over a file" 73 "File exists (give --force" -- \
    "$TOOL" rsa-keygen --size 0 --output "$WORK/out.rsa"
  cmp -s "$WORK/out.rsa" "$WORK/out.before" && pass || fail "rsa-keygen -o changed an existing file"
  # A link at the path is not followed: its target is left alone.
  printf 'other\n' >"$WORK/target" && ln -s "$WORK/target" "$WORK/link.rsa"
  expect_status "rsa-keygen -o onto a link" 73 "File exists" -- "$TOOL" rsa-keygen --size 0 -o "$WORK/link.rsa"
  expect_eq "link target untouched" "$(cat "$WORK/target")" other
  # --force replaces the file by a new one: mode 0600 even where the old one was 0644.
  chmod 644 "$WORK/out.rsa"
  "$TOOL" rsa-keygen --size 0 -o "$WORK/out.rsa" --force && pass || fail "rsa-keygen -o --force"
  expect_eq "rsa-keygen --force mode" "$(stat -c %a "$WORK/out.rsa")" 600
  ! cmp -s "$WORK/out.rsa" "$WORK/out.before" && pass || fail "rsa-keygen --force kept the old key"
  expect_eq "rsa-keygen --force leaves no temporary file" "$(ls "$WORK" | grep -c '^out\.rsa\.')" 0
  expect_status "rsa-keygen -o in a missing folder" 73 "No such file or directory" -- \
    "$TOOL" rsa-keygen --size 0 -o "$WORK/none/key.rsa"
  expect_status "--force without --output" 64 "--force goes with --output" -- \
    "$TOOL" rsa-keygen --size 0 --force
  expect_status "-o of rsa-keygen --size 6" 4 STATUS_BAD_SIZE -- "$TOOL" rsa-keygen --size 6 -o "$WORK/bad.rsa"
  [ ! -e "$WORK/bad.rsa" ] && pass || fail "a failed rsa-keygen left a key file"
  umask "$umask_before"
}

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

# ---- exact bytes into files and pipes, texts from files ------------------------------
# A decrypted or decoded result bound for a file or a pipe is the bytes alone:
# no line break is added (one made of a 10240-byte text, and texts that end
# in a line break or hold none).
head -c 10240 /dev/urandom | base64 -w0 | head -c 10240 >"$WORK/big"
printf 'ends in a line break\n' >"$WORK/nl"
printf 'x' >"$WORK/x"
for file in big nl x; do
  for family in aes des blowfish; do
    "$TOOL" "$family-encrypt" -k key -i "$WORK/$file" >"$WORK/cipher" || fail "$family-encrypt -i $file"
    "$TOOL" "$family-decrypt" -k key - <"$WORK/cipher" >"$WORK/back"
    cmp -s "$WORK/$file" "$WORK/back" && pass || fail "$family-decrypt into a file changed $file"
    "$TOOL" "$family-decrypt" -k key -i "$WORK/cipher" | cmp -s "$WORK/$file" - && pass ||
      fail "$family-decrypt -i into a pipe changed $file"
  done
  "$TOOL" rsa-encrypt --key-file "$WORK/rsa0" --input "$WORK/$file" >"$WORK/cipher"
  "$TOOL" rsa-decrypt --key-file "$WORK/rsa0" --input "$WORK/cipher" >"$WORK/back"
  cmp -s "$WORK/$file" "$WORK/back" && pass || fail "rsa-decrypt into a file changed $file"
  # md5 -i FILE is md5sum FILE; sha512 likewise.
  expect_eq "md5 -i $file" "$("$TOOL" md5 -i "$WORK/$file")" "$(md5sum "$WORK/$file" | cut -d' ' -f1 | tr a-f A-F)"
  expect_eq "sha512 --input=$file" "$("$TOOL" sha512 --input="$WORK/$file")" \
    "$(sha512sum "$WORK/$file" | cut -d' ' -f1 | tr a-f A-F)"
  # base64-decode takes base64(1)'s 76-column lines, and CRLF lines too.
  base64 "$WORK/$file" >"$WORK/b64"
  "$TOOL" base64-decode -i "$WORK/b64" | cmp -s "$WORK/$file" - && pass || fail "base64-decode of base64 $file"
  sed 's/$/\r/' "$WORK/b64" | "$TOOL" base64-decode - | cmp -s "$WORK/$file" - && pass ||
    fail "base64-decode of CRLF lines of $file"
  expect_eq "base64-encode -i $file" "$("$TOOL" base64-encode -i "$WORK/$file")" "$(base64 -w0 "$WORK/$file")"
done
[ "$(base64 "$WORK/big" | wc -l)" -gt 100 ] && pass || fail "the Base64 fixture is not cut into lines"
# Only line breaks are dropped from Base64: a space or a lone CR stays an error.
expect_status "base64-decode of lines with a space" 3 STATUS_BAD_CHARACTER -- \
  "$TOOL" base64-decode "$(printf 'QUJD\n REV')"
expect_status "base64-decode with a lone CR" 3 STATUS_BAD_CHARACTER -- "$TOOL" base64-decode "$(printf 'QUJD\rREV')"
expect_eq "base64-decode of lines in the argument" "$("$TOOL" base64-decode "$(printf 'QUJD\nREVG\n')")" ABCDEF
# A plaintext from a file is read byte for byte; a ciphertext may end in a line break.
printf 'two\nlines\n\n' >"$WORK/two"
"$TOOL" aes-encrypt -k k -i "$WORK/two" >"$WORK/cipher"
"$TOOL" aes-decrypt -k k -i "$WORK/cipher" | cmp -s "$WORK/two" - && pass || fail "-i kept the plaintext whole"
expect_eq "encoded output ends in a line break" "$("$TOOL" md5 abc | tail -c 1 | od -An -tx1)" " 0a"
expect_status "TEXT and --input" 64 "two texts" -- "$TOOL" md5 -i "$WORK/x" abc
expect_status "--input of a missing file" 66 "cannot read .*none: No such file or directory" -- \
  "$TOOL" md5 -i "$WORK/none"
expect_status "--input without its file" 64 "without its value" -- "$TOOL" md5 -i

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
# A terminal still gets the line break after the text (as CR LF from the terminal).
[ "$(tail -c 2 "$WORK/tty" | od -An -c | tr -d ' ')" = '\r\n' ] && pass ||
  fail "decrypted text on a terminal without a line break: $(cat -v "$WORK/tty")"
on_terminal "$TOOL" aes-decrypt -k k -n "$("$TOOL" aes-encrypt -k k abc)" >"$WORK/tty"
expect_eq "-n on a terminal" "$(cat "$WORK/tty")" abc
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
for code in 2 3 4 5 6 7 64 66 73 74; do
  grep -q "^  $code  *[A-Za-z]" "$WORK/help" && pass || fail "--help lacks exit status $code"
done

# ---- the demo ------------------------------------------------------------------------
"$TOOL" demo >"$WORK/demo" && pass || fail "demo: $(cat "$WORK/demo")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
