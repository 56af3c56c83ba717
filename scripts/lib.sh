# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Shared by every script: source it, do not run it. A script that sources
# this sets `usage` (its usage text) first. Each helper is described where
# it is defined.

# root: the project's root folder (absolute); logs: build/logs under it,
# where the scripts keep their logs.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck disable=SC2034  # for the scripts that source this
logs=$root/build/logs

# Builds and tests run CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL
# jobs at once when they are set; when only one is, both take it; when
# neither is, one job for every core.
if [[ -z ${CMAKE_BUILD_PARALLEL_LEVEL:-} && -z ${CTEST_PARALLEL_LEVEL:-} ]]; then
  CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$CTEST_PARALLEL_LEVEL}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}

# as_root CMD…: runs CMD as root: directly when we are root, else via sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  else
    sudo "$@"
  fi
}

# at_exit CMD…: runs CMD when the script exits, however it exits (the last
# registered first); the script's status stays, unless CMD fails, which
# makes it 1 if it was 0.
exit_actions=()
at_exit() {
  exit_actions+=("$(printf '%q ' "$@")")
}
run_exit_actions() {
  local status=$? i
  for ((i = ${#exit_actions[@]} - 1; i >= 0; i--)); do
    eval "${exit_actions[i]}" || ((status)) || status=1
  done
  exit "$status"
}
trap run_exit_actions EXIT

# use_build_tmpdir: points TMPDIR at a fresh folder under build/tmp, removed
# on the way out, and the XDG cache, config, data and state folders into it;
# keeps those that already point under build/tmp (a calling script's). What
# needs a short path (a browser's profile and its sockets, whose paths hold
# at most 107 bytes) gets TUMBRIX_SHORT_TMPDIR, a fresh folder under the
# system's temporary folder (TMPDIR as found, or /tmp), also removed on the
# way out; a calling script's is kept.
use_build_tmpdir() {
  if [[ ! -d ${TUMBRIX_SHORT_TMPDIR:-} ]]; then
    local system=/tmp
    [[ ! -d ${TMPDIR:-} || $TMPDIR == */build/tmp/* ]] || system=$TMPDIR
    TUMBRIX_SHORT_TMPDIR=$(mktemp -d "$system/tumbrix.XXXXXX")
    export TUMBRIX_SHORT_TMPDIR
    at_exit rm -rf "$TUMBRIX_SHORT_TMPDIR"
  fi
  if [[ ${TMPDIR:-} != "$root"/build/tmp/* || ! -d $TMPDIR ]]; then
    mkdir -p "$root/build/tmp"
    TMPDIR=$(mktemp -d "$root/build/tmp/${0##*/}.XXXXXX")
    export TMPDIR
    at_exit rm -rf "$TMPDIR"
  fi
  # What programs keep for a user (Mesa's shader cache, openbox's state,
  # Chromium's fonts) goes there too.
  local name var
  for name in CACHE CONFIG DATA STATE; do
    var=XDG_${name}_HOME
    [[ ${!var:-} == "$root"/build/tmp/* ]] || export "$var=$TMPDIR/xdg-${name,,}"
  done
}

# show_log LOG: shows the part of LOG that tells why it failed: for failed
# CTest tests their own output and the list, else its last lines
# (QUIETLY_TAIL of them, 40 unless set).
show_log() {
  if grep -q '^The following tests FAILED' "$1"; then
    # Each failing test's own output, as CTest printed it, then the list.
    awk '/\*\*\*(Failed|Exception|Timeout|Not Run)/ { p = 1; print; next }
         p && /^ *[0-9]+\/[0-9]+ Test +#/ { p = 0 }
         p' "$1" | head -n 120
    sed -n '/^The following tests FAILED/,$p' "$1"
  else
    tail -n "${QUIETLY_TAIL:-40}" "$1"
  fi
}

# tell_failure LOG STATUS WHAT: shows LOG (show_log) and says that WHAT
# failed and where the whole log is; says nothing for an interrupted command
# (status 130 or 143), whose interrupt is told elsewhere.
tell_failure() {
  case $2 in 130 | 143) return 0 ;; esac
  show_log "$1" >&2
  echo "${0##*/}: $3 failed (status $2); the whole log is $1" >&2
}

# quietly LOG CMD…: runs CMD with all its output appended to LOG; on failure
# tells it (tell_failure) and returns CMD's status.
quietly() {
  local log=$1 status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >>"$log" 2>&1 || status=$?
  if ((status)); then
    tell_failure "$log" "$status" "'$*'"
  fi
  return "$status"
}

# build_preset LOG PRESET [TARGET…]: configures and builds a CMake preset
# (all of it, or the targets named), quietly into LOG, which it starts
# afresh.
build_preset() {
  local log=$1 preset=$2
  shift 2
  local targets=()
  (($#)) && targets=(--target "$@")
  mkdir -p "$(dirname "$log")"
  : >"$log"
  (cd "$root" && quietly "$log" cmake --preset "$preset" &&
    quietly "$log" cmake --build --preset "$preset" "${targets[@]}")
}

# usage_error MSG: prints MSG and the script's usage to stderr, exits 2.
usage_error() {
  echo "${0##*/}: $1" >&2
  [[ -z ${usage:-} ]] || echo "$usage" >&2
  exit 2
}

# show_usage: prints the script's usage to stdout, exits 0 (for --help).
show_usage() {
  echo "${usage:-usage: ${0##*/}}"
  exit 0
}

# no_arguments ARGS…: for a script that takes none: --help shows the usage,
# and anything else is a usage error.
no_arguments() {
  (($# == 0)) && return 0
  [[ $1 == --help ]] && show_usage
  [[ $1 == -* ]] && usage_error "unknown option: $1"
  usage_error "unexpected argument: $1"
}

# npm_install SOURCE DIR LOG: installs the npm packages of SOURCE's
# package.json and package-lock.json into DIR with npm ci, quietly into LOG;
# keeps what a run with the same files installed.
npm_install() {
  local source=$1 npm=$2 log=$3
  local stamp=$npm/node_modules/.tumbrix-lock
  if cmp -s "$source/package-lock.json" "$stamp" &&
    cmp -s "$source/package.json" "$npm/package.json"; then
    return 0
  fi
  mkdir -p "$npm"
  cp "$source/package.json" "$source/package-lock.json" "$npm/"
  quietly "$log" npm ci --prefix "$npm" --no-audit --no-fund
  cp "$source/package-lock.json" "$stamp"
}
