#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command. Installs what is missing, then runs, side by side, the
# three test presets (test: unit tests, soak, data checks, end-to-end tests
# under Xvfb; asan: unit tests and soak under AddressSanitizer and UBSan;
# fuzz: both libFuzzer targets for a fixed time) and the browser build with
# its trace checks and browser tests in headless Chromium and in Firefox on
# an Xvfb (scripts/web.sh --test), each building what it needs first; then,
# once they have all passed, the package check (scripts/package_check.sh),
# which plays the package with the end-to-end driver of build/test.
#
# Prints one line per stage, in that order whichever ends first, each with
# its own time, and a summary line with the run's wall time; each stage's
# whole output is in build/logs/stage-<stage>.log, and a failing stage
# stops the others and prints the end of its log.
# Test counts come from CTest's JUnit files. Every temporary file, cache and
# setting of the run is in a folder under build/tmp, removed at the end.
# Exits 0 when everything passed, 1 on a failure, 130 on an interrupt (143
# on SIGTERM), each after stopping the stages under way and cleaning up.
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
# The stage under way, or the stages side by side, for the interrupt message.
stage=""
# The stages that run side by side, and the process group of each that is
# under way (its subshell's pid).
side_by_side=" test asan fuzz web "
declare -A running=()
# Each side-by-side stage's lines, errors and count of tests passed, kept
# until its turn to be printed.
stage_dir=$TMPDIR/stages
mkdir -p "$stage_dir"

# A trap may run while the interrupted command's redirection to the log is
# still in place: its messages go to the run's own stderr, kept here.
exec {stderr}>&2
interrupted() {  # status
  trap - INT TERM
  stop_stages
  echo "tumbrix tests: INTERRUPTED at $stage after $((SECONDS - start)) s" \
    >&"$stderr"
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# Stops every stage under way: SIGTERM to its process group, which holds
# everything it started, SIGKILL to what is left of it after 10 s.
stop_stages() {
  local name group
  for name in "${!running[@]}"; do
    kill -TERM -- "-${running[$name]}" 2>/dev/null || true
  done
  for name in "${!running[@]}"; do
    group=${running[$name]}
    wait "$group" 2>/dev/null || true
    for _ in {1..100}; do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    unset "running[$name]"
  done
}

# Runs stage NAME: stage_NAME LOG, with LOG build/logs/stage-NAME.log
# started afresh. The stage prints its lines, with how long it took
# ($(took)); on its failure the run ends.
run_stage() {
  stage=$1
  local log=$logs/stage-$1.log status=0
  : >"$log"
  stage_start=$SECONDS
  "stage_${1}" "$log" || status=$?
  ended "$1" "$status"
}

# Ends the run when stage NAME ended with STATUS other than 0.
ended() {  # NAME STATUS
  case $2 in
    0) ;;
    # A command that caught the interrupt itself and ended.
    130 | 143) interrupted "$2" ;;
    *)
      stage=$1
      stop_stages
      echo "tumbrix tests: FAILED at $1 after $((SECONDS - start)) s" >&2
      exit 1 ;;
  esac
}

# Starts stage NAME in the background, in a process group of its own, with
# no standard input: a process group that is not the terminal's foreground
# would be stopped if it read from the terminal.
start_stage() {  # NAME
  : >"$logs/stage-$1.log"
  set -m
  background_stage "$1" </dev/null &
  running[$1]=$!
  set +m
}
# Runs stage NAME, its lines and errors kept in the stage folder with its
# count of tests passed.
background_stage() {  # NAME
  stage=$1
  stage_start=$SECONDS
  local status=0
  "stage_$1" "$logs/stage-$1.log" >"$stage_dir/$1.out" 2>"$stage_dir/$1.err" ||
    status=$?
  echo "$passed" >"$stage_dir/$1.passed"
  return "$status"
}

# Prints stage NAME's lines and errors, once it has ended, and counts its
# tests; ends the run if it failed.
print_stage() {  # NAME STATUS
  cat "$stage_dir/$1.out"
  cat "$stage_dir/$1.err" >&2
  ended "$1" "$2"
  passed=$((passed + $(cat "$stage_dir/$1.passed")))
}

# Runs stages NAME… side by side and prints their lines in the order given.
# The first to fail stops the others: the lines of those before it that
# have passed are printed, then its own.
run_side_by_side() {  # NAME…
  local names=("$@") name pid status next=0
  local -A status_of=()
  for name in "${names[@]}"; do
    start_stage "$name"
  done
  while ((next < ${#names[@]})); do
    stage=$(list_running)
    status=0
    wait -n -p pid "${running[@]}" || status=$?
    for name in "${!running[@]}"; do
      [[ ${running[$name]} == "$pid" ]] || continue
      unset "running[$name]"
      status_of[$name]=$status
      if ((status)); then
        while [[ ${names[next]} != "$name" && -n ${status_of[${names[next]}]:-} ]]; do
          print_stage "${names[next]}" 0
          next=$((next + 1))
        done
        print_stage "$name" "$status"
      fi
    done
    while ((next < ${#names[@]})) && [[ -n ${status_of[${names[next]}]:-} ]]; do
      print_stage "${names[next]}" 0
      next=$((next + 1))
    done
  done
}

# The stages under way, "test, asan and web".
list_running() {
  local names=() name
  for name in test asan fuzz web; do
    [[ -z ${running[$name]:-} ]] || names+=("$name")
  done
  local all=${names[*]}
  all=${all// /, }
  echo "${all%, *}${names[1]:+ and ${names[-1]}}"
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
# The presets side by side take turns to configure and build, each with the
# whole build parallel level (their compilers at once would want more memory
# than a small machine has); the time waited for the turn is not the
# stage's. The web stage's toolchain builds beside them.
stage_preset() {  # LOG PRESET
  rm -f "build/$2/junit.xml"
  {
    flock 9 && stage_start=$SECONDS &&
      quietly "$1" cmake --preset "$2" &&
      quietly "$1" cmake --build --preset "$2"
  } 9>>"$stage_dir/build.lock" || return
  local built=$SECONDS
  quietly "$1" ctest --preset "$2" && count_tests "build/$2" || return
  echo "$2: $counted tests passed; configure and build" \
    "$((built - stage_start)) s, tests $((SECONDS - built)) s"
  echo -n "$label_lines"
}
stage_test() { stage_preset "$1" test; }
stage_asan() { stage_preset "$1" asan; }
# Beside the other stages, each fuzz target takes a quarter of the parallel
# level (tests/fuzz/fuzz_run.cmake).
stage_fuzz() {
  TUMBRIX_FUZZ_JOBS=${TUMBRIX_FUZZ_JOBS:-$(((CTEST_PARALLEL_LEVEL + 3) / 4))} \
    stage_preset "$1" fuzz
}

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

together=()
for s in "${stages[@]}" ""; do
  if [[ -n $s && $side_by_side == *" $s "* ]]; then
    together+=("$s")
    continue
  fi
  if ((${#together[@]})); then
    run_side_by_side "${together[@]}"
    together=()
  fi
  [[ -z $s ]] || run_stage "$s"
done
if ((passed)); then
  echo "tumbrix tests: all $passed tests and the package check passed in" \
    "$((SECONDS - start)) s of wall time"
else
  echo "tumbrix tests: the package check passed in $((SECONDS - start)) s"
fi
