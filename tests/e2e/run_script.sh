#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/run.sh hands every argument to the game it builds: --help prints
# its own line and then the game's usage, --version the game's version, an
# option the game does not take the game's refusal, and --record records a
# game that then replays as recorded, on the display that DISPLAY names (run
# it under scripts/with-xvfb.sh). It builds build/release, as run.sh does.
# Usage: run_script.sh VERSION
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: ${0##*/} VERSION"
case ${1:-} in
  --help) show_usage ;;
  -*) usage_error "unknown option: $1" ;;
esac
(($# == 1)) || usage_error "one argument, not $#"
version=$1
use_build_tmpdir
work=$(mktemp -d)
at_exit rm -rf "$work"
run=$root/scripts/run.sh
game=$root/build/release/tumbrix
failed=0

# expect WHAT STATUS WANTED_STATUS FILE WANTED_TEXT
expect() {
  if [[ $2 != "$3" || $(<"$4") != "$5" ]]; then
    echo "FAIL - $1: status $2 (wanted $3), printed:" >&2
    cat "$4" >&2
    echo "wanted:" >&2
    echo "$5" >&2
    failed=1
  else
    echo "ok - $1"
  fi
}

status=0
"$run" --version >"$work/out" 2>&1 || status=$?
expect "run.sh --version prints the game's version" "$status" 0 "$work/out" \
  "tumbrix $version"

status=0
"$run" --help >"$work/out" 2>&1 || status=$?
expect "run.sh --help prints its own line, then the game's usage" "$status" 0 \
  "$work/out" "usage: scripts/run.sh [GAME OPTION...]: installs, builds and starts the game with them
$("$game" --help)"

status=0
"$run" -iconic --bogus >"$work/out" 2>&1 || status=$?
expect "run.sh --bogus: the game refuses it" "$status" 2 "$work/out" \
  "$("$game" --bogus 2>&1)"

# A game recorded through run.sh, ended by TERM once its record holds the
# table it starts from (the header and both balls), replays as recorded.
rec=$work/game.rec
"$run" --record "$rec" -geometry 300x300+20+20 >"$work/out" 2>&1 &
pid=$!
for ((i = 0; i < 300; i++)); do
  [[ -f $rec && $(wc -l <"$rec") -ge 3 ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
if [[ ! -s $rec ]]; then
  echo "FAIL - run.sh --record FILE writes FILE:" >&2
  cat "$work/out" >&2
  failed=1
else
  status=0
  "$run" --replay "$rec" >"$work/out" 2>&1 || status=$?
  expect "run.sh --record FILE records a game that run.sh --replay FILE replays as recorded" \
    "$status" 0 "$work/out" ""
fi
((failed == 0)) && echo "run_script: passed"
exit "$failed"
