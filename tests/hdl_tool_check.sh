#!/usr/bin/env bash
# Generates a divider with the built tapdiv-hdl into a temporary directory
# and proves it in one real tool.
#
# usage: hdl_tool_check.sh TOOL TAPDIV_HDL FLIP_FLOPS U|D RATIO... [-- U|D RATIO...]
#   iverilog, ghdl93, ghdl08  run the module with its testbench: exactly one
#                             PASS line, last, and exit status 0
#   verilator                 lint the module with -Wall: no output at all
#   yosys                     synthesise: exactly FLIP_FLOPS flip-flop cells, and
#                             ceil(log2 k) more for period_sel counting up
#   iverilog-fault, ghdl-fault  the testbench for the ratios before -- must
#                             fail against the module for the ratios after it
#   iverilog-limit, ghdl-limit  with a ratio above max_period (the default,
#                             or MAX_PERIOD from the environment) the testbench
#                             must refuse: NOT VERIFIED, no PASS, status not 0
# Every case first checks that the design has FLIP_FLOPS stages. A missing
# tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3"
shift 3
design=() other=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do design+=("$1"); shift; done
[ $# -gt 0 ] && shift
other=("$@")

need() {
  for program in "$@"; do
    command -v "$program" > /dev/null && continue
    if [ "${CI:-}" = true ]; then echo "FAIL: $program is not installed"; exit 1; fi
    echo "SKIP: $program is not installed"
    exit 77
  done
}

fail() { echo "FAIL: $*"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

width="$("$tapdiv_hdl" --lang text "${design[@]}" | sed -n 's/^number of flip flops required will be *//p')"
[ "$width" = "$flip_flops" ] || fail "expected $flip_flops flip flops, the design has $width"

# Counting up with k > 1 ratios, period_sel holds the period's ratio in
# ceil(log2 k) flip flops; counting down needs none.
period_sel_bits() {
  local k=$((${#design[@]} - 1)) bits=0
  case "${design[0]}" in U | u | up | UP | Up) ;; *) k=1 ;; esac
  while [ $((1 << bits)) -lt "$k" ]; do bits=$((bits + 1)); done
  echo "$bits"
}

generate() {  # language suffix module-args...
  local lang="$1" suffix="$2"
  shift 2
  "$tapdiv_hdl" --lang "$lang" "$@" > "lfsr_divider.$suffix"
  "$tapdiv_hdl" --lang "$lang" --testbench "${design[@]}" > "lfsr_divider_tb.$suffix"
}

# A run that passes prints exactly one PASS line, as its last line.
expect_pass() {
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -eq 0 ] || fail "simulation exited with status $status"
  [ "$(grep -c '^PASS' run.log)" -eq 1 ] || fail "expected exactly one PASS line"
  tail -n 1 run.log | grep -q '^PASS' || fail "PASS is not the last line"
}

expect_refusal() {
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -ne 0 ] || fail "the testbench exited 0 for a module it should reject"
  if grep -q '^PASS' run.log; then fail "the testbench printed PASS for a module it should reject"; fi
}

iverilog_run() {  # vvp-arguments...
  iverilog -g2001 -Wall -o sim lfsr_divider.v lfsr_divider_tb.v
  vvp -n sim "$@"
}

ghdl_run() {  # std run-arguments...
  local std="$1"
  shift
  ghdl -a --std="$std" lfsr_divider.vhd lfsr_divider_tb.vhd
  ghdl -e --std="$std" lfsr_divider_tb
  ghdl -r --std="$std" lfsr_divider_tb "$@"
}

case "$tool" in
  iverilog)
    need iverilog vvp
    generate verilog v "${design[@]}"
    expect_pass iverilog_run ;;
  ghdl93 | ghdl08)
    need ghdl
    generate vhdl vhd "${design[@]}"
    expect_pass ghdl_run "${tool#ghdl}" ;;
  iverilog-fault)
    need iverilog vvp
    generate verilog v "${other[@]}"
    expect_refusal iverilog_run
    grep -q '^FAIL: ratio' run.log || fail "no FAIL line naming the ratio" ;;
  ghdl-fault)
    need ghdl
    generate vhdl vhd "${other[@]}"
    expect_refusal ghdl_run 93
    grep -q 'FAIL: ratio' run.log || fail "no FAIL message naming the ratio" ;;
  iverilog-limit)
    need iverilog vvp
    generate verilog v "${design[@]}"
    expect_refusal iverilog_run ${MAX_PERIOD:+"+max_period=$MAX_PERIOD"}
    grep -q '^NOT VERIFIED' run.log || fail "no NOT VERIFIED line" ;;
  ghdl-limit)
    need ghdl
    generate vhdl vhd "${design[@]}"
    for std in 93 08; do
      expect_refusal ghdl_run "$std" ${MAX_PERIOD:+"-gmax_period=$MAX_PERIOD"}
      grep -q 'NOT VERIFIED' run.log || fail "no NOT VERIFIED message"
    done ;;
  verilator)
    need verilator
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    verilator --lint-only -Wall lfsr_divider.v > lint.log 2>&1 || { cat lint.log; fail "verilator exited non-zero"; }
    [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; } ;;
  yosys)
    need yosys
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    yosys -q -p "read_verilog lfsr_divider.v; synth -top lfsr_divider; tee -q -o stat.txt stat" > yosys.log 2>&1 ||
      { cat yosys.log; fail "yosys exited non-zero"; }
    cat stat.txt
    cells="$(awk '$1 ~ /^\$_.*(DFF|FF|LATCH|SR).*_$/ { n += $2 } END { print n + 0 }' stat.txt)"
    expected=$((flip_flops + $(period_sel_bits)))
    [ "$cells" = "$expected" ] || fail "expected $expected flip-flop cells, yosys made $cells" ;;
  *)
    fail "unknown tool $tool" ;;
esac
echo "ok: $tool ${design[*]}"
