#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the PNG icons from data/icons/org.tumbrix.Tumbrix.svg into
# data/icons/<size>x<size>/ (192 and 512 for the web page, the others for
# the desktop). The PNGs are committed, so a build needs
# neither this script nor rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
usage="usage: scripts/render_icons.sh [--help]
Renders data/icons/<size>x<size>/org.tumbrix.Tumbrix.png from the SVG."
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
no_arguments "$@"
cd "$root"

command -v rsvg-convert >/dev/null || scripts/setup.sh icons >&2
svg=data/icons/org.tumbrix.Tumbrix.svg
for size in 16 32 48 64 128 192 256 512; do
  mkdir -p "data/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --output \
    "data/icons/${size}x${size}/org.tumbrix.Tumbrix.png" "$svg"
done
echo "rendered $(find data/icons -name org.tumbrix.Tumbrix.png | wc -l) icons"
