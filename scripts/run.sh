#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a fresh Debian 12 machine to a running game: installs what is
# missing, builds build/release/tumbrix, and starts it on the current
# display. Arguments go to the game (GLUT's options: -display, -geometry...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
mkdir -p build/logs
if ! { cmake --preset release && cmake --build --preset release --parallel "$(nproc)"; } \
    >build/logs/run.log 2>&1; then
  tail -n 40 build/logs/run.log >&2
  echo "run: the build failed; the whole log is build/logs/run.log" >&2
  exit 1
fi
exec build/release/tumbrix "$@"
