# SPDX-License-Identifier: MIT
# Shared by every script: source it, do not run it.
#   root          the project's root folder (absolute)
#   logs          build/logs under it, where the scripts keep their logs
#   as_root CMD…  runs CMD as root: directly when we are root, else via sudo
#   quietly LOG CMD…
#                 runs CMD with all its output appended to LOG; on failure
#                 prints LOG's last lines and where the whole log is, and
#                 returns CMD's status
#   build_preset LOG PRESET [TARGET…]
#                 configures and builds a CMake preset (all of it, or the
#                 targets named), quietly into LOG, which it starts afresh
#   usage_error MSG
#                 prints MSG and the script's usage to stderr, exits 2
#   show_usage    prints the script's usage to stdout, exits 0 (for --help)
#   no_arguments ARGS…
#                 for a script that takes none: --help shows the usage, and
#                 anything else is a usage error
# A script that sources this sets `usage` (its usage text) first.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
logs=$root/build/logs

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  else
    sudo "$@"
  fi
}

quietly() {
  local log=$1 status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >>"$log" 2>&1 || status=$?
  if ((status)); then
    tail -n "${QUIETLY_TAIL:-40}" "$log" >&2
    echo "${0##*/}: '$*' failed (status $status); the whole log is $log" >&2
  fi
  return "$status"
}

build_preset() {
  local log=$1 preset=$2
  shift 2
  local targets=()
  (($#)) && targets=(--target "$@")
  mkdir -p "$(dirname "$log")"
  : >"$log"
  (cd "$root" && quietly "$log" cmake --preset "$preset" &&
    quietly "$log" cmake --build --preset "$preset" --parallel "$(nproc)" \
      "${targets[@]}")
}

usage_error() {
  echo "${0##*/}: $1" >&2
  [[ -z ${usage:-} ]] || echo "$usage" >&2
  exit 2
}

show_usage() {
  echo "${usage:-usage: ${0##*/}}"
  exit 0
}

no_arguments() {
  (($# == 0)) && return 0
  [[ $1 == --help ]] && show_usage
  [[ $1 == -* ]] && usage_error "unknown option: $1"
  usage_error "unexpected argument: $1"
}
