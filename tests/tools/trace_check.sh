#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the trace program natively and as wasm under Node and compares.
#   bits:  native and wasm print the same, line for line, for both pacings
#          of the rests and clocks that start near both of the clock's wraps
#   rests: with the rests ticked back to back or once a frame, every shot
#          ends the same, while the runs as a whole ticked differently
# Usage: trace_check.sh bits|rests NATIVE_TRACE NODE WASM_TRACE_JS
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: ${0##*/} bits|rests NATIVE_TRACE NODE WASM_TRACE_JS"
case "${1:-}" in
  --help) echo "$usage"; exit 0 ;;
  bits | rests) ;;
  *) usage_error "unknown mode '${1:-}'" ;;
esac
(($# == 4)) || usage_error "four arguments, not $#"
mode=$1 native=$2 node=$3 wasm=$4
use_build_tmpdir
work=$(mktemp -d)
at_exit rm -rf "$work"

# 0 and the moments 40 s before the int and the unsigned wraps.
starts=(0 2147443647 4294927296)
shots=300
total_ticks=0
for start in "${starts[@]}"; do
  for rests in busy frame; do
    args=(--shots "$shots" --start "$start" --rests "$rests" --seed "$((start % 97 + 1))")
    "$native" "${args[@]}" >"$work/native-$rests"
    case $mode in
      bits)
        "$node" "$wasm" "${args[@]}" >"$work/wasm-$rests"
        if ! cmp -s "$work/native-$rests" "$work/wasm-$rests"; then
          echo "trace: native and wasm differ (${args[*]}); first difference:"
          diff "$work/native-$rests" "$work/wasm-$rests" | head -n 4 | cut -c1-300
          exit 1
        fi ;;
    esac
    ticks=$(sed -n 's/^all ticks \([0-9]*\) .*/\1/p' "$work/native-$rests")
    total_ticks=$((total_ticks + ticks))
  done
  if [[ $mode == rests ]]; then
    if ! diff <(grep '^shot ' "$work/native-busy") \
              <(grep '^shot ' "$work/native-frame") >"$work/diff"; then
      echo "trace: resting back to back or once a frame changed a shot (start $start):"
      head -n 4 "$work/diff" | cut -c1-300
      exit 1
    fi
    # The runs must really differ in their rests.
    if cmp -s <(grep '^all ' "$work/native-busy") <(grep '^all ' "$work/native-frame"); then
      echo "trace: the two pacings of the rests ticked alike (start $start)"
      exit 1
    fi
  fi
  lines=$(grep -c '^shot ' "$work/native-busy")
  ((lines == shots)) || { echo "trace: $lines shot lines, not $shots"; exit 1; }
done
case $mode in
  bits) echo "trace: ${#starts[@]} clock starts x 2 pacings x $shots shots," \
             "$total_ticks ticks: native and wasm identical" ;;
  rests) echo "trace: ${#starts[@]} clock starts x $shots shots: rests back to" \
              "back and once a frame end every shot identical" ;;
esac
