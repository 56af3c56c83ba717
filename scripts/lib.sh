# SPDX-License-Identifier: MIT
# Shared by every script: source it, do not run it.
#   root          the project's root folder (absolute)
#   as_root CMD…  runs CMD as root: directly when we are root, else via sudo
#   quietly LOG CMD…
#                 runs CMD with all its output appended to LOG; on failure
#                 prints LOG's last lines and where the whole log is, and
#                 returns CMD's status
#   usage_error MSG
#                 prints MSG and the script's usage to stderr, exits 2
# A script that sources this sets `usage` (its usage text) first if it wants
# usage_error to print it.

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

usage_error() {
  echo "${0##*/}: $1" >&2
  [[ -z ${usage:-} ]] || echo "$usage" >&2
  exit 2
}
