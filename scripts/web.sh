#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in a browser. Installs what is missing (setup.sh web), builds the
# page with Emscripten into build/web/site, and prints that folder as its
# last line: host its files on any static server.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
usage="usage: scripts/web.sh [--serve [PORT] | --test | --help]
  (none)          install what is missing, build, print the page's folder
  --serve [PORT]  build, then serve the page on 127.0.0.1:PORT (default 8000;
                  0: any free port, printed)
  --test          build, then run the trace checks, the soak as wasm and the
                  browser tests (in headless Chromium, and in Firefox on a
                  private Xvfb)
                  (installs the test's npm packages with npm ci)
The npm packages go to build/web/npm, from their lock file; temporary files
to a folder under build/tmp, removed on the way out."

mode=build
port=8000
while (($#)); do
  case $1 in
    --help) show_usage ;;
    --serve | --test)
      [[ $mode == build ]] || usage_error "--$mode and $1 contradict each other"
      mode=${1#--}
      if [[ $1 == --serve && ${2:-} =~ ^[0-9]+$ ]]; then
        port=$2
        shift
      fi ;;
    *) usage_error "unknown option '$1'" ;;
  esac
  shift
done
((port <= 65535)) || usage_error "port $port out of range"

cd "$root"
site=$root/build/web/site
log=$logs/web.log
start=$SECONDS

# Every temporary file of the build and the tests (the toolchain's,
# Chromium's, the tests' own) in a folder of our own, removed on the way out.
use_build_tmpdir

quietly "$logs/web-setup.log" scripts/setup.sh web
# A port that cannot be served on stops the run before the build.
[[ $mode != serve ]] || node web/serve.mjs --check "$port" || exit 1
build_preset "$log" web
built=$((SECONDS - start))

case $mode in
  build) echo "$site" ;;
  # Not exec'd: the temporary folder goes when the server stops.
  serve) node web/serve.mjs "$site" "$port" ;;
  test)
    # The tests' npm packages, from the lock file, under the build folder.
    npm_install tests/e2e/web "$root/build/web/npm" "$log"
    t=$SECONDS
    quietly "$log" ctest --preset web
    # Every test's whole output, failing or not, is in CTest's own log.
    out=build/web/Testing/Temporary/LastTest.log
    # Each browser's checks: "web: 25 passed, 0 failed in Chromium 156.0".
    checks=$(sed -n 's/^web: \([0-9]*\) passed, 0 failed in \([A-Za-z]*\) .*$/\1 in \2/p' \
      "$out" | sort -k 3 | sed -e ':a' -e 'N;s/\n/ and /;ta')
    # CTest's tests, from the JUnit file the preset writes.
    tests=$(grep -c '<testcase ' build/web/junit.xml)
    echo "web: build $built s; $tests tests passed in $((SECONDS - t)) s" \
      "(the traces natively and as wasm, the soak as wasm, the page's" \
      "server, and the browser checks: $checks)" ;;
esac
