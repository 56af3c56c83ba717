#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package into build/package with Debian's hardening
# flags, and prints the path of the .deb; quiet otherwise, with the build's
# output in build/logs/package-build.log, shown when it fails.
set -euo pipefail
usage="usage: scripts/package.sh [--help] [--lint] [--reproducible]
Builds build/package/tumbrix_<version>_<arch>.deb and prints its path. Its
time stamps come from SOURCE_DATE_EPOCH, by default the time of the last
commit, so that every build of one commit gives the same bytes.
--lint          also runs lintian on it, and fails on any error or warning
                (informational tags are listed, with their reasons, in
                data/lintian-info-tags.txt); lintian's report goes to the log
--reproducible  builds it a second time, in another folder
                (build/package-again), and fails unless the two are the
                same bytes"
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$root"

lint=0
twice=0
for a in "$@"; do
  case $a in
    --help) show_usage ;;
    --lint) lint=1 ;;
    --reproducible) twice=1 ;;
    *) usage_error "unknown option: $a" ;;
  esac
done

scripts/setup.sh package >&2
use_build_tmpdir
log=$logs/package-build.log
mkdir -p "$logs"
: >"$log"
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  # The last commit's time; outside a checkout, the changelog's last entry.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null ||
    dpkg-parsechangelog -l data/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
# Files 0644 and folders 0755 in the package, whatever the caller's umask.
umask 022
# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, so those go along with
# the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

# Builds the package in a fresh folder; prints the .deb's path. The build
# folder is named in no file of the package: the compiler writes it as ".".
build_in() {
  rm -rf "$1"
  CXXFLAGS="$CXXFLAGS -ffile-prefix-map=$1=." quietly "$log" \
    cmake --preset package -B "$1" >&2 &&
    quietly "$log" cmake --build "$1" >&2 &&
    (cd "$1" && quietly "$log" cpack -G DEB >&2) &&
    ls "$1"/tumbrix_*.deb
}
deb=$(build_in "$root/build/package")

if ((twice)); then
  again=$(build_in "$root/build/package-again")
  if ! cmp "$deb" "$again" >>"$log" 2>&1; then
    echo "package: two builds of the same sources differ: $deb and $again" \
      "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH); the whole log is $log" >&2
    exit 1
  fi
  rm -rf "$root/build/package-again"
fi

if ((lint)); then
  # Tags at every level go to the log; only errors and warnings fail.
  report=$(lintian --info --display-info --pedantic --tag-display-limit 0 \
    "$deb" 2>&1 || true)
  printf 'lintian:\n%s\n' "$report" >>"$log"
  if grep -qE '^(E|W): ' <<<"$report"; then
    echo "$report" >&2
    echo "package: lintian reports errors or warnings; the whole log is $log" >&2
    exit 1
  fi
fi
echo "$deb"
