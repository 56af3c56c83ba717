#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package check: builds the Debian package twice (the same bytes both
# times) and lints it, installs it with apt-get, plays it end to end from
# /usr/games and removes it again, also when the check fails or is
# interrupted. A tumbrix that was installed before is left exactly as it
# is: the package is then extracted into a temporary folder and played from
# there.
#
# Prints one line; everything else goes to build/logs/package.log. Exits 0
# when every check passed, 1 on a failure, 130 on an interrupt (143 on
# SIGTERM), each after cleaning up.
set -euo pipefail
usage="usage: scripts/package_check.sh [--help]
Builds, lints, installs, plays end to end (build/test/e2e_driver, built when
missing) and removes the Debian package; a tumbrix installed before is left
as it is, and a copy extracted into a temporary folder is played instead.
apt-get waits up to TUMBRIX_LOCK_WAIT seconds (300) for dpkg's lock."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
no_arguments "$@"
cd "$root"
use_build_tmpdir

log=$logs/package.log
mkdir -p "$logs"
: >"$log"
# How long apt waits for dpkg's lock when another package manager holds it.
lock_wait=${TUMBRIX_LOCK_WAIT:-300}
# Whether this run has installed tumbrix and not yet seen it removed; set
# before the install starts, so that an install cut short is removed too.
ours_installed=0
# Where the step under way fails, for its message.
step=build

# dpkg's state of tumbrix: installed, not-installed, config-files, ...
tumbrix_state() {
  local s
  s=$(dpkg-query -W -f='${db:Status-Status}' tumbrix 2>/dev/null) || s=""
  echo "${s:-not-installed}"
}
is_removed() {
  case $(tumbrix_state) in not-installed | config-files) return 0 ;; esac
  return 1
}
apt() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y \
    -o "DPkg::Lock::Timeout=$lock_wait" "$@"
}

# Removes the tumbrix this run installed; returns non-zero while it stays.
remove_ours() {
  ((ours_installed)) || return 0
  if ! is_removed; then
    apt remove tumbrix >>"$log" 2>&1 || true
  fi
  if is_removed; then
    ours_installed=0
    return 0
  fi
  echo "package: tumbrix is still installed ($(tumbrix_state))" >>"$log"
  return 1
}

# A trap may run while the interrupted command's redirection to the log is
# still in place: its messages go to the check's own stderr, kept here.
exec {stderr}>&2
# On every way out, a last try to remove a tumbrix this run installed.
clean_up() {
  remove_ours && return 0
  echo "package: tumbrix, installed by this check, could not be removed;" \
    "remove it with: apt-get remove tumbrix (log: $log)" >&"$stderr"
  return 1
}
at_exit clean_up
interrupted() {  # status
  trap - INT TERM
  clean_up || true
  exit "$1"
}
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# Ends the check after a failed step, or with the status of a command that
# was interrupted.
fail() {  # [what]
  local status=$?
  case $status in 130 | 143) exit "$status" ;; esac
  tell_failure "$log" "$status" "the package check at $step${1:+ ($1)}"
  exit 1
}

t=$SECONDS
deb=$(scripts/package.sh --lint --reproducible 2>>"$log" | tail -n 1) || fail
version=$(dpkg-deb -f "$deb" Version)
if [[ ! -x build/test/e2e_driver ]]; then
  step="building the end-to-end driver"
  build_preset "$logs/package-driver.log" test e2e_driver >>"$log" 2>&1 || fail
fi

before=$(tumbrix_state)
if [[ $before == not-installed || $before == config-files ]]; then
  step=install
  ours_installed=1
  apt install --no-install-recommends "$deb" >>"$log" 2>&1 || fail
  [[ $(tumbrix_state) == installed ]] || fail "not installed"
  prefix=""
else
  # Someone's own tumbrix: not ours to replace or remove.
  step=extract
  installed_version=$(dpkg-query -W -f='${Version}' tumbrix 2>/dev/null || echo "?")
  prefix=$(mktemp -d)
  dpkg-deb -x "$deb" "$prefix" >>"$log" 2>&1 || fail
fi

step="end to end from ${prefix:-/}usr/games/tumbrix"
game=$prefix/usr/games/tumbrix
[[ -x $game ]] || fail "no usr/games/tumbrix"
# The driver checks that the window's class is Tumbrix; so must the entry.
grep -qx 'StartupWMClass=Tumbrix' \
  "$prefix/usr/share/applications/org.tumbrix.Tumbrix.desktop" ||
  fail "the desktop entry's StartupWMClass"
scripts/with-xvfb.sh build/test/e2e_driver "$game" >>"$log" 2>&1 || fail
scripts/with-xvfb.sh cmake -DGAME="$game" -DVERSION="$version" \
  -P tests/e2e/game_options.cmake >>"$log" 2>&1 || fail "its command line"

if ((ours_installed)); then
  step=removal
  remove_ours || fail "tumbrix is still installed"
  echo "package: built twice the same, lintian clean, installed, played end" \
    "to end from /usr/games/tumbrix, removed; $((SECONDS - t)) s"
else
  [[ $(dpkg-query -W -f='${Version} ${db:Status-Status}' tumbrix) == \
    "$installed_version $before" ]] || fail "the installed tumbrix changed"
  echo "package: built twice the same, lintian clean; the tumbrix" \
    "$installed_version installed before this check left as it was; played" \
    "end to end from a copy extracted into a temporary folder;" \
    "$((SECONDS - t)) s"
fi
