#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command. Installs what is missing, then runs the three workflows
# (test: unit tests, soak, data checks, end-to-end tests under Xvfb; asan:
# unit tests and soak under AddressSanitizer and UBSan; fuzz: a bounded
# libFuzzer run), then builds the Debian package, lints it, installs it,
# plays it end to end from /usr/games and removes it.
#
# Prints one line per stage and a summary line; each stage's whole output is
# in build/logs/<stage>.log, and a failing stage prints the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
logs=$root/build/logs
mkdir -p "$logs"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

start=$SECONDS
ran=0
passed=0

fail() {  # stage, log
  echo "FAILED: $1; the whole log is $2" >&2
  if grep -q '^The following tests FAILED' "$2"; then
    # Each failing test's own output, as CTest printed it, then the list.
    awk '/\*\*\*(Failed|Exception|Timeout|Not Run)/ { p = 1; print; next }
         p && /^ *[0-9]+\/[0-9]+ Test +#/ { p = 0 }
         p' "$2" | head -n 120 >&2
    sed -n '/^The following tests FAILED/,$p' "$2" >&2
  else
    tail -n 40 "$2" >&2
  fi
  echo "tumbrix tests: FAILED at $1 after $((SECONDS - start)) s" >&2
  exit 1
}

# Stage: install what is missing.
t=$SECONDS
for group in test package; do
  scripts/setup.sh "$group" >>"$logs/setup-stage.log" 2>&1 ||
    fail "install ($group)" "$logs/setup-stage.log"
done
installed_now=$(sed -n 's/^setup: installing //p' "$logs/setup-stage.log" | wc -w)
echo "install: $installed_now package(s) installed, $((SECONDS - t)) s"

# Stages: the workflows. CTest's label summary gives each group's count and
# time; the rest of a workflow's time is configure and build.
for preset in test asan fuzz; do
  log=$logs/$preset.log
  t=$SECONDS
  cmake --workflow --preset "$preset" >"$log" 2>&1 || fail "$preset" "$log"
  total=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log")
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
  echo "$preset: configure and build $(awk -v w=$((SECONDS - t)) -v s="$total" \
    'BEGIN { b = w - s; printf "%d", b < 0 ? 0 : b }') s; $count tests in ${total} s"
  sed -n '/^Label Time Summary:/,/^$/p' "$log" | sed '1d;/^$/d' |
    while read -r label _ secs _ n rest; do
      echo "  $label: ${n#(} ${rest%)} in $secs s"
    done
  ran=$((ran + count))
  passed=$((passed + count))
done

# Stage: the browser build, its trace checks and browser tests; web.sh
# installs what they need (setup.sh web, npm ci) and prints the stage's line.
web_line=$(scripts/web.sh --test 2>"$logs/web-stage.log") || fail web "$logs/web.log"
echo "$web_line"
web_count=$(sed -n 's/.*; \([0-9]*\) tests passed in .*/\1/p' <<<"$web_line")
ran=$((ran + web_count)) passed=$((passed + web_count))

# Stage: the Debian package, installed and played.
log=$logs/package.log
t=$SECONDS
installed=0
remove_package() {
  if ((installed)); then
    "${sudo[@]}" apt-get remove -y -q tumbrix >>"$log" 2>&1 || true
    installed=0
  fi
}
trap remove_package EXIT
trap 'remove_package; exit 130' INT TERM
deb=$(scripts/package.sh --lint 2>"$log" | tail -n 1) || fail "package (build and lintian)" "$log"
ran=$((ran + 1)) passed=$((passed + 1))
installed=1
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q \
  --no-install-recommends --reinstall --allow-downgrades "$deb" >>"$log" 2>&1 ||
  fail "package (install)" "$log"
ran=$((ran + 1)) passed=$((passed + 1))
[[ -x /usr/games/tumbrix ]] || fail "package (no /usr/games/tumbrix)" "$log"
# The driver checks that the window's class is Tumbrix; so must the entry.
grep -qx 'StartupWMClass=Tumbrix' /usr/share/applications/org.tumbrix.Tumbrix.desktop ||
  fail "package (desktop entry's StartupWMClass)" "$log"
scripts/with-xvfb.sh build/test/e2e_driver /usr/games/tumbrix >>"$log" 2>&1 ||
  fail "package (end-to-end from /usr/games)" "$log"
checks=$(sed -n 's/^e2e: \([0-9]*\) passed, 0 failed$/\1/p' "$log")
ran=$((ran + checks)) passed=$((passed + checks))
remove_package
dpkg-query -W tumbrix >/dev/null 2>&1 &&
  [[ $(dpkg-query -W -f='${Status}' tumbrix) == *" installed" ]] &&
  fail "package (removal)" "$log"
echo "package: lintian clean, installed, $checks end-to-end checks from" \
  "/usr/games/tumbrix, removed; $((SECONDS - t)) s"

echo "tumbrix tests: $passed of $ran passed in $((SECONDS - start)) s"
