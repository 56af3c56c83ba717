#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual's example record, taken from the manual as groff renders it,
# replays as recorded; with its digest written as zeros, the replay names
# the digest of its end line, as the manual says. Replays need the display
# that DISPLAY names (run it under scripts/with-xvfb.sh).
# Usage: manual_record.sh GROFF MANUAL GAME
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: ${0##*/} GROFF MANUAL GAME"
case ${1:-} in
  --help) show_usage ;;
  -*) usage_error "unknown option: $1" ;;
esac
(($# == 3)) || usage_error "three arguments, not $#"
groff=$1 manual=$2 game=$3
use_build_tmpdir
work=$(mktemp -d)
at_exit rm -rf "$work"

# The example: from a line that is the record's first line alone to the
# first end line after it, each line's indent taken off.
"$groff" -man -Tascii -P-cbou "$manual" >"$work/manual.txt"
awk '{ sub(/^[ \t]+/, "") }
     $0 == "tumbrix-record 1" && !started { started = 1 }
     started { print }
     started && /^end [0-9]+ [0-9a-f]+$/ { exit }' \
  "$work/manual.txt" >"$work/example.rec"
end=$(tail -n 1 "$work/example.rec")
if [[ ! $end =~ ^end\ [0-9]+\ [0-9a-f]{16}$ ]]; then
  echo "FAIL - the manual holds a whole example record; found:" >&2
  head -n 12 "$work/example.rec" >&2
  exit 1
fi
failed=0
status=0
"$game" --replay "$work/example.rec" >"$work/out" 2>&1 || status=$?
if ((status != 0)) || [[ -s $work/out ]]; then
  echo "FAIL - the manual's example record replays as recorded: status" \
    "$status, printed:" >&2
  cat "$work/out" >&2
  failed=1
else
  echo "ok - the manual's example record ($(wc -l <"$work/example.rec")" \
    "lines) replays as recorded"
fi

# Written by hand: its end's digest not yet known.
sed '$ s/ [0-9a-f]*$/ 0000000000000000/' "$work/example.rec" >"$work/game.rec"
status=0
"$game" --replay "$work/game.rec" >"$work/out" 2>&1 || status=$?
if ((status != 1)) || ! grep -qF "'$end'" "$work/out"; then
  echo "FAIL - with its digest unknown, the replay names '$end': status" \
    "$status, printed:" >&2
  cat "$work/out" >&2
  failed=1
else
  echo "ok - with its digest unknown, the replay names '$end'"
fi
((failed == 0)) && echo "manual_record: passed"
exit "$failed"
