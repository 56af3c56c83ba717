#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building needs on Debian 12, and what a group of tasks adds,
# asking apt only for the packages that are missing. Quiet: apt's output
# goes to build/logs/setup.log, and is shown only when it fails.
# Usage: scripts/setup.sh [run|test|bench|package|icons|screenshot]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++ cmake make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev
          libgl1-mesa-dri libx11-dev)
case "${1:-run}" in
  run) ;;
  test) packages+=(libgtest-dev xvfb libxtst-dev clang libclang-rt-14-dev openbox
                   desktop-file-utils appstream groff-base) ;;
  bench) packages+=(libbenchmark-dev xvfb) ;;
  package) packages+=(dpkg-dev lintian) ;;
  icons) packages+=(librsvg2-bin) ;;
  screenshot) packages+=(xvfb libxtst-dev imagemagick) ;;
  *) echo "usage: scripts/setup.sh [run|test|bench|package|icons|screenshot]" >&2
     exit 2 ;;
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
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
mkdir -p "$root/build/logs"
log="$root/build/logs/setup.log"
if ! { "${sudo[@]}" apt-get update -q &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q \
         --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "setup: installing failed; the whole log is $log" >&2
  exit 1
fi
