#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks into build/bench and runs them against real freeglut
# and Mesa's software renderer under a private Xvfb; prints the figures and
# ratios.
set -euo pipefail
usage="usage: scripts/bench.sh [--help] [--benchmark_OPTION...]
Builds build/bench/tumbrix_bench and runs it under a private Xvfb. Google
Benchmark's own options go to it (say --benchmark_repetitions=3)."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$root"

for a in "$@"; do
  case $a in
    --help) show_usage ;;
    --benchmark_*) ;;
    *) usage_error "unknown option: $a" ;;
  esac
done

scripts/setup.sh bench
log=$logs/bench-build.log
mkdir -p "$logs"
: >"$log"
quietly "$log" cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release \
  -DTUMBRIX_BENCH=ON -DTUMBRIX_TESTS=OFF -DTUMBRIX_E2E=OFF
quietly "$log" cmake --build build/bench --target tumbrix_bench
exec scripts/with-xvfb.sh build/bench/tumbrix_bench "$@"
