#!/usr/bin/env bash
# Takes a fresh Debian 12 machine to a running game: installs what is
# missing, builds, and starts tumbrix on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DTUMBRIX_TESTS=OFF \
  -DTUMBRIX_E2E=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target tumbrix
exec build-run/tumbrix "$@"
