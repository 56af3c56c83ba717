#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the trace program natively and as wasm under Node and compares.
#   bits: native and wasm print the same, line for line, for both paces of
#         the idle calls and clocks that start near both of the clock's wraps
#   pace: with an idle call every millisecond or at clocks that jump by up to
#         40 ms and now and then a second, every shot and the whole run tick
#         to the same bits, while the idle calls differ
# Usage: trace_check.sh bits|pace NATIVE_TRACE NODE WASM_TRACE_JS
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: ${0##*/} bits|pace NATIVE_TRACE NODE WASM_TRACE_JS"
case "${1:-}" in
  --help) echo "$usage"; exit 0 ;;
  bits | pace) ;;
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
  for pace in ms jump; do
    args=(--shots "$shots" --start "$start" --pace "$pace" --seed "$((start % 97 + 1))")
    "$native" "${args[@]}" >"$work/native-$pace"
    case $mode in
      bits)
        "$node" "$wasm" "${args[@]}" >"$work/wasm-$pace"
        if ! cmp -s "$work/native-$pace" "$work/wasm-$pace"; then
          echo "trace: native and wasm differ (${args[*]}); first difference:"
          diff "$work/native-$pace" "$work/wasm-$pace" | head -n 4 | cut -c1-300
          exit 1
        fi ;;
    esac
  done
  ticks=$(sed -n 's/^all ticks \([0-9]*\) .*/\1/p' "$work/native-ms")
  total_ticks=$((total_ticks + ticks))
  if [[ $mode == pace ]]; then
    if ! diff <(grep -v '^idle calls ' "$work/native-ms") \
              <(grep -v '^idle calls ' "$work/native-jump") >"$work/diff"; then
      echo "trace: the clock jumping between idle calls changed a shot (start $start):"
      head -n 4 "$work/diff" | cut -c1-300
      exit 1
    fi
    # The two paces must really differ in their idle calls.
    if cmp -s <(grep '^idle calls ' "$work/native-ms") \
              <(grep '^idle calls ' "$work/native-jump"); then
      echo "trace: both paces made the same idle calls (start $start)"
      exit 1
    fi
  fi
  lines=$(grep -c '^shot ' "$work/native-ms")
  ((lines == shots)) || { echo "trace: $lines shot lines, not $shots"; exit 1; }
done
case $mode in
  bits) echo "trace: ${#starts[@]} clock starts x 2 paces x $shots shots," \
             "$total_ticks ticks each pace: native and wasm identical" ;;
  pace) echo "trace: ${#starts[@]} clock starts x $shots shots, $total_ticks" \
             "ticks: an idle call every millisecond or at jumping clocks," \
             "identical" ;;
esac
