#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A browser check from a checkout whose path is 110 characters long: this
# tree, through a symbolic link in a temporary folder, with the temporary
# folders the scripts give a checkout there (scripts/lib.sh
# use_build_tmpdir), none of a calling script's kept. A browser that kept
# its sockets under the checkout's build/tmp could not start there.
# Usage: long_path_test.sh SITE_DIR NATIVE_TRACE
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../../scripts/lib.sh"
usage="usage: ${0##*/} SITE_DIR NATIVE_TRACE"
[[ ${1:-} != --help ]] || show_usage
if [[ ${1:-} != --inside ]]; then
  (($# == 2)) || usage_error "two arguments, not $#"
  [[ $1 != -* ]] || usage_error "unknown option '$1'"
  link=$(mktemp -d)
  at_exit rm -rf "$link"
  link+=/
  while ((${#link} < 102)); do link+=x; done
  mkdir -p "$link"
  link+=/tumbrix
  ln -s "$(cd "$root" && pwd -P)" "$link"
  echo "the checkout at $link (${#link} characters)"
  # As a fresh shell in that checkout would run it.
  env -u TUMBRIX_SHORT_TMPDIR -u TMPDIR \
    bash "$link/tests/e2e/web/${0##*/}" --inside "$1" "$2"
  exit
fi
use_build_tmpdir
echo "its temporary folder $TMPDIR (${#TMPDIR} characters)"
# Its summary named apart from the whole browser stage's.
WEB_TESTS='^the first frame' \
  node "$root/tests/e2e/web/run_checks.mjs" "$2" "$3" |
  sed 's/^web: /web from a long path: /'
