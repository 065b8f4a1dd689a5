#!/usr/bin/env bash
# Synthesises the LFSR divider that tapdiv-hdl writes and a plain binary
# counter (bench/binary_divider.v) for the same ratios with Yosys' generic
# synth, and prints a Markdown table of their cells.
# usage: bench/hdl_cell_table.sh [TAPDIV_HDL] [RATIO...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tapdiv_hdl="${1:-$here/../build/tapdiv-hdl}"
shift || true
ratios=("$@")
[ ${#ratios[@]} -gt 0 ] || ratios=(10 100 255 1000 10000 100000 1000000 100000000)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Prints "total flip-flops" for the cells in a Yosys stat file.
count_cells() {
  awk '$1 == "Number" && $3 == "cells:" { total = $4 }
       $1 ~ /^\$_.*(DFF|FF|LATCH|SR).*_$/ { ff += $2 }
       END { print total + 0, ff + 0 }' "$1"
}

echo "| ratio | LFSR flip flops | LFSR cells | LFSR logic cells | binary flip flops | binary cells | binary logic cells |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
for ratio in "${ratios[@]}"; do
  "$tapdiv_hdl" U "$ratio" > "$work/lfsr_divider.v"
  yosys -q -p "read_verilog $work/lfsr_divider.v; synth -top lfsr_divider; tee -q -o $work/lfsr.txt stat"
  width=0
  for ((v = ratio; v > 0; v >>= 1)); do width=$((width + 1)); done
  yosys -q -p "read_verilog $here/binary_divider.v; chparam -set WIDTH $width -set LAST $((ratio - 1)) binary_divider;
               synth -top binary_divider; tee -q -o $work/binary.txt stat"
  read -r lfsr_total lfsr_ff < <(count_cells "$work/lfsr.txt")
  read -r binary_total binary_ff < <(count_cells "$work/binary.txt")
  echo "| $ratio | $lfsr_ff | $lfsr_total | $((lfsr_total - lfsr_ff)) | $binary_ff | $binary_total | $((binary_total - binary_ff)) |"
done
