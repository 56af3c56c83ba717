#!/usr/bin/env bash
# Builds the benchmarks and runs them against real freeglut and Mesa's
# software renderer under a private Xvfb; prints the figures and ratios.
# Extra arguments go to Google Benchmark (say --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTUMBRIX_BENCH=ON \
  -DTUMBRIX_TESTS=OFF -DTUMBRIX_E2E=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target tumbrix_bench
exec scripts/with-xvfb.sh build-bench/tumbrix_bench "$@"
