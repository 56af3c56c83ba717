#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a fresh Debian 12 machine to a running game: installs what is
# missing, builds build/release/tumbrix, and starts it on the current
# display.
set -euo pipefail
usage="usage: scripts/run.sh [--help] [--] [GAME OPTIONS...]
Installs what is missing, builds build/release/tumbrix and starts it on
\$DISPLAY. The game's options (as GLUT takes them: -display DISPLAY,
-iconic, -direct, -sync, -gldebug) go to the game."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$root"

# Our own options are the double-dash ones; the game's take one dash.
args=()
while (($#)); do
  case $1 in
    --help) show_usage ;;
    --) shift; args+=("$@"); break ;;
    --*) usage_error "unknown option: $1" ;;
    *) args+=("$1"); shift ;;
  esac
done

scripts/setup.sh run
build_preset "$logs/run.log" release
exec build/release/tumbrix "${args[@]}"
