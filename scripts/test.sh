#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests and the
# soak (also under AddressSanitizer and UBSan), a bounded fuzz run, and the
# end-to-end test of the real game under a private Xvfb. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBRIX_STRICT=ON
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTUMBRIX_SANITIZE=ON \
  -DTUMBRIX_GAME=OFF -DTUMBRIX_STRICT=ON
cmake --build build-asan -j"$jobs"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTUMBRIX_FUZZ=ON -DTUMBRIX_TESTS=OFF \
  -DTUMBRIX_GAME=OFF
cmake --build build-fuzz -j"$jobs"

echo "== sanitizers: unit tests and soak under ASan and UBSan"
ctest --test-dir build-asan --output-on-failure
echo "== fuzzing: a bounded run"
ctest --test-dir build-fuzz --output-on-failure
echo "== unit tests, soak and end-to-end"
ctest --test-dir build --output-on-failure
