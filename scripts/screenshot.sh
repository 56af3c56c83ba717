#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the real game's first frame under a private Xvfb into
# docs/screenshot.png.
set -euo pipefail
usage="usage: scripts/screenshot.sh [--help]
Renders the game's first frame under a private Xvfb into docs/screenshot.png."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
no_arguments "$@"
cd "$root"

scripts/setup.sh test
scripts/setup.sh screenshot
build_preset "$logs/screenshot-build.log" test tumbrix e2e_driver
use_build_tmpdir
ppm=$TMPDIR/screenshot.ppm
scripts/with-xvfb.sh build/test/e2e_driver --screenshot "$ppm" build/test/tumbrix
mkdir -p docs
convert "$ppm" -strip docs/screenshot.png
echo "wrote docs/screenshot.png"
