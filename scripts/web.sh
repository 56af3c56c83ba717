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
                  browser tests
                  (installs the test's npm packages with npm ci)"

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

quietly "$logs/web-setup.log" scripts/setup.sh web
# A port that cannot be served on stops the run before the build.
[[ $mode != serve ]] || node web/serve.mjs --check "$port" || exit 1
build_preset "$log" web
built=$((SECONDS - start))

case $mode in
  build) echo "$site" ;;
  serve) exec node web/serve.mjs "$site" "$port" ;;
  test)
    quietly "$log" npm ci --prefix tests/e2e/web --no-audit --no-fund
    t=$SECONDS
    quietly "$log" ctest --preset web --parallel 3
    # Every test's whole output, failing or not, is in CTest's own log.
    out=build/web/Testing/Temporary/LastTest.log
    checks=$(sed -n 's/^web: \([0-9]*\) passed, 0 failed$/\1/p' "$out" | tail -n 1)
    ticks=$(sed -n 's/.* \([0-9]*\) ticks: native and wasm identical$/\1/p' "$out" |
      tail -n 1)
    echo "web: build $built s; native and wasm traces identical over $ticks" \
      "ticks, rests paced either way alike, soak as wasm passed," \
      "$checks browser checks; $((3 + checks)) tests passed in" \
      "$((SECONDS - t)) s" ;;
esac
