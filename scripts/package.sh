#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package into build/package with Debian's hardening
# flags, and prints the path of the .deb; quiet otherwise, with the build's
# output in build/logs/package-build.log, shown when it fails.
set -euo pipefail
usage="usage: scripts/package.sh [--help] [--lint]
Builds build/package/tumbrix_<version>_<arch>.deb and prints its path.
--lint  also runs lintian on it, and fails on any error or warning
        (informational tags are listed, with their reasons, in
        data/lintian-info-tags.txt); lintian's report goes to the log."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$root"

lint=0
for a in "$@"; do
  case $a in
    --help) show_usage ;;
    --lint) lint=1 ;;
    *) usage_error "unknown option: $a" ;;
  esac
done

scripts/setup.sh package >&2
log=$logs/package-build.log
# Files 0644 and folders 0755 in the package, whatever the caller's umask.
umask 022
# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, so those go along with
# the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
rm -rf build/package
build_preset "$log" package
(cd build/package && quietly "$log" cpack -G DEB)
deb=$(ls "$PWD"/build/package/tumbrix_*.deb)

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
