#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a fresh Debian 12 machine to a running game: installs what is
# missing, builds build/release/tumbrix, and starts it on the current
# display with every argument given.
set -euo pipefail
usage="usage: scripts/run.sh [GAME OPTION...]: installs, builds and starts the game with them"
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$root"

# Every argument is the game's. For --help (the game answers the first of
# -h, --help and --version) this script's own line comes first, and the
# game's usage follows it.
for arg in "$@"; do
  case $arg in
    -h | --help) echo "$usage"; break ;;
    --version) break ;;
  esac
done

scripts/setup.sh run
build_preset "$logs/run.log" release
exec build/release/tumbrix "$@"
