#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the real game's first frame under a private Xvfb into
# docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
scripts/setup.sh screenshot
mkdir -p build/logs
{
  cmake --preset test
  cmake --build --preset test --parallel "$(nproc)" --target tumbrix e2e_driver
} >build/logs/screenshot-build.log 2>&1 || {
  tail -n 40 build/logs/screenshot-build.log >&2
  exit 1
}
ppm=$(mktemp --suffix=.ppm)
trap 'rm -f "$ppm"' EXIT
scripts/with-xvfb.sh build/test/e2e_driver --screenshot "$ppm" build/test/tumbrix
mkdir -p docs
convert "$ppm" -strip docs/screenshot.png
echo "wrote docs/screenshot.png"
