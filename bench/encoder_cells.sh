#!/usr/bin/env bash
# The run-time encoder's logic cells (SB_LUT4 and SB_CARRY) and flip flops
# in Yosys synth_ice40 at each width, both directions, as the run-time
# divider's header states them: the encoder alone (build/encoder_verilog)
# against the figures tapdiv-hdl --runtime --lang json gives
# (encoder_logic_cells, the larger of the two directions, and
# encoder_flip_flops). Prints a table; --check exits 1 where a figure
# differs.
# usage: bench/encoder_cells.sh [--check] [-j N] [--widths LIST] [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check=0 jobs=3 widths="$(seq -s, 2 64)" build="$here/../build"
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    -j) jobs="$2"; shift ;;
    --widths) widths="$2"; shift ;;
    *) build="$1" ;;
  esac
  shift
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() {
  local width="$1" direction="$2" stat
  stat="$work/stat_${direction}_$width"
  "$build/encoder_verilog" "$width" "$direction" > "$work/encoder_${direction}_$width.v"
  yosys -q -p "read_verilog $work/encoder_${direction}_$width.v; synth_ice40 -top encoder; tee -q -o $stat stat" \
    > /dev/null
  awk -v w="$width" -v d="$direction" '$1 == "SB_LUT4" || $1 == "SB_CARRY" { cells += $2 }
    $1 ~ /^SB_DFF/ { ff += $2 } END { print w, d, cells + 0, ff + 0 }' "$stat"
}
export -f measure
export work build

tr ',' '\n' <<< "$widths" | while read -r w; do echo "$w U"; echo "$w D"; done |
  xargs -P "$jobs" -n 2 bash -c 'measure "$0" "$1"' > "$work/measured"

status=0
echo "| width | logic cells up | logic cells down | header | flip flops | header |"
echo "|---:|---:|---:|---:|---:|---:|"
for w in $(tr ',' ' ' <<< "$widths"); do
  up="$(awk -v w="$w" '$1 == w && $2 == "U" { print $3, $4 }' "$work/measured")"
  down="$(awk -v w="$w" '$1 == w && $2 == "D" { print $3, $4 }' "$work/measured")"
  read -r up_cells up_ff <<< "$up"
  read -r down_cells down_ff <<< "$down"
  max=$(( w == 64 ? 18446744073709551615 : (1 << w) - 1 ))
  [ "$w" = 64 ] && max=0xffffffffffffffff
  json="$("$build/tapdiv-hdl" --runtime "$max" --lang json U 2)"
  said_cells="$(sed -n 's/.*"encoder_logic_cells": \([0-9]*\).*/\1/p' <<< "$json")"
  said_ff="$(sed -n 's/.*"encoder_flip_flops": \([0-9]*\).*/\1/p' <<< "$json")"
  larger=$(( up_cells > down_cells ? up_cells : down_cells ))
  echo "| $w | $up_cells | $down_cells | $said_cells | $up_ff | $said_ff |"
  if [ "$larger" != "$said_cells" ] || [ "$up_ff" != "$said_ff" ] || [ "$down_ff" != "$said_ff" ]; then
    echo "encoder_cells.sh: width $w: measured $larger cells, $up_ff/$down_ff flip flops; the header says $said_cells, $said_ff" >&2
    status=1
  fi
done
[ "$check" = 0 ] || exit "$status"
