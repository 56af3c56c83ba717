#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks into build/bench and runs them against real freeglut
# and Mesa's software renderer under a private Xvfb; prints the figures and
# ratios. Extra arguments go to Google Benchmark (say
# --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench
mkdir -p build/logs
{
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTUMBRIX_BENCH=ON \
    -DTUMBRIX_TESTS=OFF -DTUMBRIX_E2E=OFF
  cmake --build build/bench --parallel "$(nproc)" --target tumbrix_bench
} >build/logs/bench-build.log 2>&1 || {
  tail -n 40 build/logs/bench-build.log >&2
  exit 1
}
exec scripts/with-xvfb.sh build/bench/tumbrix_bench "$@"
