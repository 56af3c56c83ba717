#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command against a private Xvfb on a free display, then stops it.
set -euo pipefail
usage="usage: scripts/with-xvfb.sh [--help] [--] COMMAND [ARGS...]
Starts a private Xvfb (1280x1024, 24 bits) on a free display, runs COMMAND
with DISPLAY set to it and Mesa's software renderer, stops Xvfb and exits
with COMMAND's status."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

case ${1:-} in
  --help) show_usage ;;
  --) shift ;;
  -*) usage_error "unknown option: $1" ;;
  '') usage_error "no command given" ;;
esac
(($#)) || usage_error "no command given"

use_build_tmpdir
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$fifo_dir/display" >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fifo_dir"
}
at_exit cleanup

display_number=""
read -r -t 30 display_number <"$fifo_dir/display" || true
if [[ -z "$display_number" ]]; then
  echo "with-xvfb: Xvfb did not start" >&2
  cat "$fifo_dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display_number"
# Mesa's software renderer, whatever the machine offers.
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
