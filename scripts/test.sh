#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command. Installs what is missing, then runs the three test
# presets (test: unit tests, soak, data checks, end-to-end tests under Xvfb;
# asan: unit tests and soak under AddressSanitizer and UBSan; fuzz: both
# libFuzzer targets for a fixed time), then the browser build with its trace
# checks and browser tests in headless Chromium and in Firefox on an Xvfb
# (scripts/web.sh --test), then the package check (scripts/package_check.sh).
#
# Prints one line per stage and a summary line; each stage's whole output is
# in build/logs/stage-<stage>.log, and a failing stage prints the end of
# its log.
# Test counts come from CTest's JUnit files. Every temporary file, cache and
# setting of the run is in a folder under build/tmp, removed at the end.
# Exits 0 when everything passed, 1 on a failure, 130 on an interrupt (143
# on SIGTERM), each after cleaning up.
set -euo pipefail
usage="usage: scripts/test.sh [--help] [--package-only]
Installs what is missing, builds, runs every test and the package check;
one line per stage, one summary line; logs in build/logs/.
--package-only  only the install and package stages (the end-to-end driver
                comes from an earlier run's build/test)"
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
stages=(install test asan fuzz web package)
for a in "$@"; do
  case $a in
    --help) show_usage ;;
    --package-only) stages=(install package) ;;
    *) usage_error "unknown option: $a" ;;
  esac
done
cd "$root"
mkdir -p "$logs"
use_build_tmpdir

start=$SECONDS
# Tests that have passed so far. A failure ends the run, so every one that
# ran passed: the summary needs this one count.
passed=0
# The stage under way, for the interrupt message.
stage=""

# A trap may run while the interrupted command's redirection to the log is
# still in place: its messages go to the run's own stderr, kept here.
exec {stderr}>&2
interrupted() {  # status
  trap - INT TERM
  echo "tumbrix tests: INTERRUPTED at $stage after $((SECONDS - start)) s" \
    >&"$stderr"
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# Runs stage NAME: stage_NAME LOG, with LOG build/logs/stage-NAME.log
# started afresh. The stage prints its lines, with how long it took
# ($(took)); on its failure the run ends.
run_stage() {
  stage=$1
  local log=$logs/stage-$1.log status=0
  : >"$log"
  stage_start=$SECONDS
  "stage_${1}" "$log" || status=$?
  case $status in
    0) ;;
    # A command that caught the interrupt itself and ended.
    130 | 143) interrupted "$status" ;;
    *)
      echo "tumbrix tests: FAILED at $stage after $((SECONDS - start)) s" >&2
      exit 1 ;;
  esac
}
took() {
  echo "$((SECONDS - stage_start)) s"
}

# Runs CMD with its output kept in `out` and its errors appended to LOG; on
# failure tells it and returns CMD's status.
capture() {  # LOG CMD…
  local log=$1 status=0
  shift
  out=$("$@" 2>>"$log") || status=$?
  ((status == 0)) || tell_failure "$log" "$status" "${1##*/}"
  return "$status"
}

# Counts the run in build folder BUILD from CTest's JUnit file: sets
# counted (the tests that passed) and label_lines (one line for each label),
# and adds the count to passed.
count_tests() {  # BUILD
  local counts kind name n secs
  counts=$(scripts/test_counts.py "$1") || return
  label_lines=""
  while read -r kind name n secs; do
    case $kind in
      all) counted=$name ;;
      label) label_lines+="  $name: $n tests, $secs s of test time"$'\n' ;;
    esac
  done <<<"$counts"
  passed=$((passed + counted))
}

stage_install() {
  local group
  for group in test package; do
    quietly "$1" scripts/setup.sh "$group" || return
  done
  local installed
  installed=$(sed -n 's/^setup: installing //p' "$1" | wc -w)
  echo "install: $installed package(s) installed; $(took)"
}

# A test preset: configure, build, run its tests.
stage_preset() {  # LOG PRESET
  rm -f "build/$2/junit.xml"
  quietly "$1" cmake --preset "$2" && quietly "$1" cmake --build --preset "$2" ||
    return
  local built=$SECONDS
  quietly "$1" ctest --preset "$2" && count_tests "build/$2" || return
  echo "$2: $counted tests passed; configure and build" \
    "$((built - stage_start)) s, tests $((SECONDS - built)) s"
  echo -n "$label_lines"
}
stage_test() { stage_preset "$1" test; }
stage_asan() { stage_preset "$1" asan; }
stage_fuzz() { stage_preset "$1" fuzz; }

# web.sh installs what it needs and prints the stage's own line.
stage_web() {
  rm -f build/web/junit.xml
  capture "$1" scripts/web.sh --test && count_tests build/web || return
  echo "$out"
  echo -n "$label_lines"
}

stage_package() {
  capture "$1" scripts/package_check.sh || return
  echo "$out"
}

for s in "${stages[@]}"; do
  run_stage "$s"
done
if ((passed)); then
  echo "tumbrix tests: all $passed tests and the package check passed in" \
    "$((SECONDS - start)) s"
else
  echo "tumbrix tests: the package check passed in $((SECONDS - start)) s"
fi
