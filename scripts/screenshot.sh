#!/usr/bin/env bash
# Renders the real game's first frame under a private Xvfb into
# docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
if ! command -v convert >/dev/null; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq imagemagick
fi
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target tumbrix e2e_driver
ppm=$(mktemp --suffix=.ppm)
trap 'rm -f "$ppm"' EXIT
scripts/with-xvfb.sh build/e2e_driver --screenshot "$ppm" build/tumbrix
mkdir -p docs
convert "$ppm" -strip docs/screenshot.png
echo "wrote docs/screenshot.png"
