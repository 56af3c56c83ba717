#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package into build/package with Debian's hardening
# flags, and prints the path of the .deb as its last line; everything else
# goes to stderr. With --lint, also runs lintian on it and fails on any
# error or warning (informational tags are listed, with their reasons, in
# data/lintian-info-tags.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
lint=0
[[ ${1:-} == --lint ]] && lint=1

scripts/setup.sh package >&2
# Files 0644 and folders 0755 in the package, whatever the caller's umask.
umask 022
# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, so those go along with
# the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
rm -rf build/package
{
  cmake --preset package
  cmake --build --preset package --parallel "$(nproc)"
  (cd build/package && cpack -G DEB)
} >&2
deb=$(ls "$PWD"/build/package/tumbrix_*.deb)

if ((lint)); then
  # Tags at every level; only errors and warnings fail.
  report=$(lintian --info --display-info --pedantic --tag-display-limit 0 \
    "$deb" 2>&1 || true)
  [[ -z $report ]] || echo "$report" >&2
  if grep -qE '^(E|W): ' <<<"$report"; then
    echo "package: lintian reports errors or warnings" >&2
    exit 1
  fi
fi
echo "$deb"
