#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command. Installs what is missing, then runs the three workflows
# (test: unit tests, soak, data checks, end-to-end tests under Xvfb; asan:
# unit tests and soak under AddressSanitizer and UBSan; fuzz: a bounded
# libFuzzer run), then the browser build with its trace checks and browser
# tests in headless Chromium, then builds the Debian package, lints it,
# installs it, plays it end to end from /usr/games and removes it. A tumbrix that was
# installed before the run is left exactly as it is: the package is then
# extracted into a temporary folder and played from there.
#
# Prints one line per stage and a summary line; each stage's whole output is
# in build/logs/<stage>.log, and a failing stage prints the end of its log.
# Exits 0 when everything passed, 1 on a failure, 130 on an interrupt (143
# on SIGTERM), each after cleaning up.
set -euo pipefail
usage="usage: scripts/test.sh [--help] [--package-only]
Installs what is missing, builds, runs every test and the package stage;
one line per stage, one summary line; logs in build/logs/.
--package-only  only the install and package stages (the end-to-end driver
                comes from an earlier run's build/test)"
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
presets=(test asan fuzz)
# Whether the browser stage runs.
web=1
for a in "$@"; do
  case $a in
    --help) show_usage ;;
    --package-only) presets=() web=0 ;;
    *) usage_error "unknown option: $a" ;;
  esac
done
cd "$root"
mkdir -p "$logs"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

start=$SECONDS
# Tests and checks that have passed so far. A failure ends the run, so
# every one that ran passed: the summary needs this one count.
passed=0
# The step under way, for the failure and interrupt messages.
stage="install"

fail() {  # what failed, log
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

# How long apt waits for dpkg's lock when another package manager holds it.
lock_wait=${TUMBRIX_LOCK_WAIT:-300}
# The package stage's log, which the clean-up writes to.
package_log=$logs/package.log
# Whether this run has installed tumbrix and not yet seen it removed; set
# before the install starts, so that an install cut short is removed too.
ours_installed=0
# The folder the package is extracted into when tumbrix was installed before
# the run (empty: none).
extracted=""

# dpkg's state of tumbrix: installed, not-installed, config-files, ...
tumbrix_state() {
  local s
  s=$(dpkg-query -W -f='${db:Status-Status}' tumbrix 2>/dev/null) || s=""
  echo "${s:-not-installed}"
}
is_removed() {
  case $(tumbrix_state) in not-installed | config-files) return 0 ;; esac
  return 1
}

# Removes the tumbrix this run installed; returns non-zero while it stays.
remove_ours() {
  ((ours_installed)) || return 0
  if is_removed; then  # never installed, or removed before an interrupt
    ours_installed=0
    return 0
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y \
    -o "DPkg::Lock::Timeout=$lock_wait" remove tumbrix >>"$package_log" 2>&1 || true
  if is_removed; then
    ours_installed=0
    return 0
  fi
  echo "package: tumbrix is still installed ($(tumbrix_state))" >>"$package_log"
  return 1
}

# A trap may run while the interrupted command's redirection to the log is
# still in place: its messages go to the run's own stderr, kept here.
exec {stderr}>&2
# On every way out: the extracted copy goes, and a tumbrix this run
# installed is removed, a last time if the stage's own removal did not take.
clean_up() {
  [[ -z $extracted ]] || rm -rf "$extracted"
  extracted=""
  if ! remove_ours; then
    echo "tests: tumbrix, installed by this run, could not be removed;" \
      "remove it with: apt-get remove tumbrix (log: $package_log)" >&"$stderr"
    return 1
  fi
}
interrupted() {  # status
  trap - INT TERM
  clean_up || true
  echo "tumbrix tests: INTERRUPTED at $stage after $((SECONDS - start)) s" \
    >&"$stderr"
  exit "$1"
}
trap 'clean_up || exit 1' EXIT
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

# Stage: install what is missing.
t=$SECONDS
: >"$logs/setup-stage.log"
for group in test package; do
  scripts/setup.sh "$group" >>"$logs/setup-stage.log" 2>&1 ||
    fail "install ($group)" "$logs/setup-stage.log"
done
installed_now=$(sed -n 's/^setup: installing //p' "$logs/setup-stage.log" | wc -w)
echo "install: $installed_now package(s) installed, $((SECONDS - t)) s"

# Stages: the workflows. CTest's label summary gives each group's count and
# time; the rest of a workflow's time is configure and build.
for preset in "${presets[@]}"; do
  stage=$preset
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
  passed=$((passed + count))
done

# Stage: the browser build, its trace checks and browser tests; web.sh
# installs what they need (setup.sh web, npm ci) and prints the stage's line.
if ((web)); then
  stage=web
  # On a failure web.sh names the step and shows the end of its log.
  web_line=$(scripts/web.sh --test 2>"$logs/web-stage.log") ||
    fail web "$logs/web-stage.log"
  echo "$web_line"
  web_count=$(sed -n 's/.*; \([0-9]*\) tests passed in .*/\1/p' <<<"$web_line")
  passed=$((passed + web_count))
fi

# Stage: the Debian package, installed and played.
log=$package_log
: >"$log"
t=$SECONDS
stage="package (build and lintian)"
deb=$(scripts/package.sh --lint 2>>"$log" | tail -n 1) || fail "$stage" "$log"
passed=$((passed + 1))
before=$(tumbrix_state)
if [[ $before == not-installed || $before == config-files ]]; then
  stage="package (install)"
  ours_installed=1
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y \
    -o "DPkg::Lock::Timeout=$lock_wait" install --no-install-recommends "$deb" \
    >>"$log" 2>&1 || fail "$stage" "$log"
  [[ $(tumbrix_state) == installed ]] || fail "$stage: not installed" "$log"
  passed=$((passed + 1))
  prefix=""
  where="/usr/games/tumbrix"
else
  # Someone's own tumbrix: not ours to replace or remove.
  stage="package (extract)"
  version=$(dpkg-query -W -f='${Version}' tumbrix 2>/dev/null || echo "?")
  extracted=$(mktemp -d)
  dpkg-deb -x "$deb" "$extracted" >>"$log" 2>&1 || fail "$stage" "$log"
  prefix=$extracted
  where="a copy extracted into a temporary folder"
fi
stage="package (end-to-end from $where)"
[[ -x $prefix/usr/games/tumbrix ]] || fail "$stage: no usr/games/tumbrix" "$log"
# The driver checks that the window's class is Tumbrix; so must the entry.
grep -qx 'StartupWMClass=Tumbrix' \
  "$prefix/usr/share/applications/org.tumbrix.Tumbrix.desktop" ||
  fail "$stage: the desktop entry's StartupWMClass" "$log"
scripts/with-xvfb.sh build/test/e2e_driver "$prefix/usr/games/tumbrix" \
  >>"$log" 2>&1 || fail "$stage" "$log"
checks=$(sed -n 's/^e2e: \([0-9]*\) passed, 0 failed$/\1/p' "$log")
passed=$((passed + checks))
if ((ours_installed)); then
  stage="package (removal)"
  remove_ours || fail "$stage: tumbrix is still installed" "$log"
  echo "package: lintian clean, installed, $checks end-to-end checks from" \
    "/usr/games/tumbrix, removed; $((SECONDS - t)) s"
else
  clean_up
  [[ $(dpkg-query -W -f='${Version} ${db:Status-Status}' tumbrix) == \
    "$version $before" ]] || fail "package: the installed tumbrix changed" "$log"
  echo "package: lintian clean; the tumbrix $version installed before this" \
    "run left as it was; $checks end-to-end checks from the package" \
    "extracted into a temporary folder; $((SECONDS - t)) s"
fi

echo "tumbrix tests: all $passed passed in $((SECONDS - start)) s"
