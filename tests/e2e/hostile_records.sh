#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Records and record files as a stranger might hand them to the real game:
# each refused before any display with status 2 and exactly one line on
# standard error, no byte of it below 0x20 but its newline, at once; and a
# player's file kept byte for byte by a game that never starts. Runs on the
# display DISPLAY names (under scripts/with-xvfb.sh) for the cases that need
# one, with DISPLAY unset for the others.
# Usage: hostile_records.sh PATH_TO_TUMBRIX
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: ${0##*/} PATH_TO_TUMBRIX"
[[ ${1:-} != --help ]] || show_usage
(($# == 1)) || usage_error "one argument, not $#"
[[ $1 != -* ]] || usage_error "unknown option '$1'"
game=$1
dir=$(mktemp -d)
at_exit rm -rf "$dir"
failed=0
passed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# run STATUS ERROR ARGS...: runs the game with no display and expects that
# status and that one line on standard error, whole; nothing on its output.
run() {
  local want_status=$1 want_err=$2 status=0
  shift 2
  env -u DISPLAY timeout 20 "$game" "$@" >"$dir/out" 2>"$dir/err" ||
    status=$?
  local err
  err=$(cat -v "$dir/err")
  if ((status != want_status)); then
    fail "tumbrix $*: status $status, not $want_status; said: $err"
    return
  fi
  # One line, its newline the only byte below 0x20.
  local lines controls
  lines=$(wc -l <"$dir/err")
  controls=$(LC_ALL=C tr -d '\040-\176\200-\377' <"$dir/err" | od -An -c |
    tr -d ' ')
  if [[ $lines != 1 || $controls != '\n' ]]; then
    fail "tumbrix $*: not one clean line but $lines, controls '$controls': $err"
    return
  fi
  if [[ -n $want_err && $(cat "$dir/err") != "$want_err" ]]; then
    fail "tumbrix $*: said '$err', not '$want_err'"
    return
  fi
  if [[ -s $dir/out ]]; then
    fail "tumbrix $*: printed to its output"
    return
  fi
  passed=$((passed + 1))
}

# The player's file, kept byte for byte however the game fails to start,
# and nothing left beside it.
keep=$dir/keep/keep.rec
mkdir "$dir/keep"
printf 'the player'"'"'s own\0\n' >"$keep"
cp "$keep" "$dir/keep.want"
kept() {
  local there
  there=$(find "$dir/keep" -mindepth 1 -printf '%P ')
  if ! cmp -s "$keep" "$dir/keep.want"; then
    fail "$1: keep.rec changed"
  elif [[ $there != 'keep.rec ' ]]; then
    fail "$1: left beside keep.rec: $there"
  else
    passed=$((passed + 1))
  fi
}
env -u DISPLAY "$game" --record "$keep" >/dev/null 2>&1 || true
kept "with no display"
"$game" --record "$keep" -display nowhere:9 >/dev/null 2>&1 || true
kept "with a display that is not there"
if [[ -n ${DISPLAY:-} ]]; then
  status=0
  "$game" --record "$keep" stray >/dev/null 2>&1 || status=$?
  ((status == 2)) || fail "a stray argument: status $status"
  kept "with a stray argument"
fi

# A device that takes no byte: run as root, a node of the test's own, so
# that a game that replaced a device instead of writing to it would replace
# that node and not the system's.
full=/dev/full
if ((EUID == 0)) && mknod "$dir/full" c 1 7 2>/dev/null; then
  full=$dir/full
fi
run 2 "tumbrix: $full: cannot write it: No space left on device" \
  --record "$full"
run 2 "tumbrix: /dev/zero: line 1: longer than any record line (more than 256 bytes)" \
  --replay /dev/zero
truncate -s 300M "$dir/huge.rec"
run 2 "tumbrix: $dir/huge.rec: larger than any record (314572800 bytes, at most 268435456)" \
  --replay "$dir/huge.rec"
head -c 100000 /dev/zero | tr '\0' 'x' >"$dir/long.rec"
run 2 "tumbrix: $dir/long.rec: line 1: longer than any record line (more than 256 bytes)" \
  --replay "$dir/long.rec"

# Bytes that a terminal would obey, in a field and in a file's name.
head='tumbrix-record 1
cue at -0x1.9p+5 -0x1.9p+5 good -0x1.9p+5 -0x1.9p+5 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0
object at 0x0p+0 0x0p+0 good 0x0p+0 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 0x0p+0 stamps 0 0'
fields=(
  $'\e]0;owned\a\e[2J' $'1\r2' $'\x9b2J' $'\xc2\x9b2J' $'\xff\xfe' $'\x7f'
  "$(printf 'x%.0s' {1..30})é€😀"
)
for field in "${fields[@]}"; do
  printf '%s\n0 motion %s 2\nend 0 0e57f6102876fd85\n' "$head" "$field" \
    >"$dir/field.rec"
  run 2 "" --replay "$dir/field.rec"
done
printf '%s\n0 motion 1\0002 2\nend 0 0e57f6102876fd85\n' "$head" \
  >"$dir/nul.rec"
run 2 "tumbrix: $dir/nul.rec: line 4: '1\\x002' is not a number" \
  --replay "$dir/nul.rec"
run 2 "tumbrix: $dir/a\\x0ab\\x1b]0;x\\x07.rec: cannot read it: No such file or directory" \
  --replay "$dir/a"$'\n'"b"$'\e]0;x\a'".rec"
run 2 "tumbrix: $dir/none/c\\x0dd.rec: cannot write it: No such file or directory" \
  --record "$dir/none/c"$'\r'"d.rec"

echo "hostile records: $passed passed, $failed failed"
((failed == 0))
