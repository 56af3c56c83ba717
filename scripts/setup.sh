#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building needs on Debian 12, and what a group of tasks adds,
# asking apt only for the packages that are missing. Quiet: apt's output
# goes to build/logs/setup.log, and is shown only when it fails.
set -euo pipefail
usage="usage: scripts/setup.sh [run|test|bench|package|icons|screenshot|web]
Installs the Debian packages that building the game and the group of tasks
named (default: run) need, when they are missing."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

group=run
if (($#)); then
  case $1 in
    --help) show_usage ;;
    -*) usage_error "unknown option: $1" ;;
    *) group=$1 ;;
  esac
  (($# == 1)) || usage_error "one group at most"
fi

packages=(g++ cmake make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev
          libgl1-mesa-dri libx11-dev libxrandr-dev)
case $group in
  run) ;;
  test) packages+=(libgtest-dev xvfb libxtst-dev clang libclang-rt-14-dev
                   openbox desktop-file-utils appstream groff-base shellcheck
                   python3) ;;
  bench) packages+=(libbenchmark-dev xvfb) ;;
  package) packages+=(dpkg-dev lintian) ;;
  icons) packages+=(librsvg2-bin) ;;
  screenshot) packages+=(xvfb libxtst-dev imagemagick) ;;
  # The browser build and its tests (Firefox's on Xvfb); npm only where no
  # node brought one.
  web) packages+=(emscripten chromium firefox-esr xvfb)
       command -v npm >/dev/null || packages+=(npm) ;;
  *) usage_error "unknown group: $group" ;;
esac

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "setup: this machine has no apt-get; install these packages (as Debian" \
       "names them) with its own package manager, then run again:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "setup: installing ${missing[*]}"
log=$logs/setup.log
mkdir -p "$logs"
: >"$log"
# Others may be installing too: wait for dpkg's lock rather than fail.
quietly "$log" as_root apt-get -q -o DPkg::Lock::Timeout=600 update
quietly "$log" as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y \
  -o DPkg::Lock::Timeout=600 install --no-install-recommends "${missing[@]}"
