#!/usr/bin/env bash
# Installs what building (and, with "test", testing) needs on Debian 12,
# asking apt only for the packages that are missing.
# Usage: scripts/setup.sh [run|test|bench]
set -euo pipefail

packages=(g++ cmake make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev
          libgl1-mesa-dri)
case "${1:-run}" in
  run) ;;
  test) packages+=(libgtest-dev xvfb libx11-dev libxtst-dev clang
                   libclang-rt-14-dev) ;;
  bench) packages+=(libbenchmark-dev xvfb) ;;
  *) echo "usage: scripts/setup.sh [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
