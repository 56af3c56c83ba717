#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual's example record, taken from the manual as groff renders it,
# passes tumbrix --check, silently; with its digest written as zeros, the
# check names the digest of its end line in the line the manual shows. No display is
# needed: the checks run with DISPLAY unset.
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
groff=$1 manual=$2 game=$(realpath "$3")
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
unset DISPLAY
failed=0
status=0
"$game" --check "$work/example.rec" >"$work/out" 2>&1 || status=$?
if ((status != 0)) || [[ -s $work/out ]]; then
  echo "FAIL - the manual's example record passes --check: status" \
    "$status, printed:" >&2
  cat "$work/out" >&2
  failed=1
else
  echo "ok - the manual's example record ($(wc -l <"$work/example.rec")" \
    "lines) passes --check"
fi

# Written by hand: its end's digest not yet known. The check's line is the
# one the manual shows, its two lines joined.
sed '$ s/ [0-9a-f]*$/ 0000000000000000/' "$work/example.rec" >"$work/game.rec"
shown=$(awk '{ sub(/^[ \t]+/, "") }
             /^tumbrix: game.rec: / { line = $0; getline; sub(/^[ \t]+/, "")
                                      print line " " $0; exit }' \
  "$work/manual.txt")
status=0
(cd "$work" && "$game" --check game.rec) >"$work/out" 2>&1 || status=$?
if ((status != 1)) || [[ $(<"$work/out") != "$shown" ]] ||
  [[ $shown != *"'$end'"* ]]; then
  echo "FAIL - with its digest unknown, --check names '$end' as the manual" \
    "shows it: status $status, printed:" >&2
  cat "$work/out" >&2
  echo "the manual shows:" >&2
  echo "$shown" >&2
  failed=1
else
  echo "ok - with its digest unknown, --check names '$end' as the manual" \
    "shows it"
fi
((failed == 0)) && echo "manual_record: passed"
exit "$failed"
