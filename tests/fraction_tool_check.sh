#!/usr/bin/env bash
# Generates a fractional divider with the built tapdiv-hdl and checks it
# in one real tool.
#
# usage: fraction_tool_check.sh TOOL TAPDIV_HDL U|D RATIO...
#   iverilog05, iverilog12  run the module with tests/fraction_tb.v, the
#                           ratios' exact values given to it from the ratios
#                           here (decimal P/Q, decimals or whole numbers):
#                           one PASS line and status 0
#   iverilog-fault          the same harness against the module for the
#                           ratios with each whole part one more: must FAIL
#   verilator               lint the module under -Wall: no output at all
#   yosys                   synthesise the module: it must pass check
#   ghdl93, ghdl08          analyse, elaborate and run the VHDL module for a
#                           few clocks (with no harness: it must build and
#                           run without an error)
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")"
shift 2
design=("$@")
here="$(dirname "$(realpath "$0")")"
. "$here/tool_check_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# fraction_params.vh for the ratios, each whole part raised by `raise`.
params() {  # raise
  python3 - "$1" "${design[@]:1}" > fraction_params.vh <<'PY'
import sys
from fractions import Fraction
raise_by = int(sys.argv[1])
ratios = [Fraction(text) for text in sys.argv[2:]]
k = len(ratios)
sel_bits = max(1, (k - 1).bit_length())
def packed(values):
    return "{" + ", ".join("64'd%d" % v for v in reversed(values)) + "}"
print("  localparam integer K = %d;" % k)
print("  localparam integer SEL_BITS_DECLARED = %d;" % sel_bits)
print("  localparam integer CLOCKS = 400000;")
print("  localparam ANY_FRACTION = %d;" % int(any(q.denominator > 1 for q in ratios)))
print("  localparam [64*K-1:0] WHOLES = %s;" % packed([q.numerator // q.denominator + raise_by for q in ratios]))
print("  localparam [64*K-1:0] REMS = %s;" % packed([q.numerator % q.denominator for q in ratios]))
print("  localparam [64*K-1:0] DENS = %s;" % packed([q.denominator for q in ratios]))
if k > 1:
    print("`define HAS_SEL")
PY
}

iverilog_run() {  # standard
  iverilog -g"$1" -I. -o sim lfsr_divider.v "$here/fraction_tb.v"
  vvp -n sim
}

case "$tool" in
  iverilog05 | iverilog12 | iverilog-fault) need iverilog vvp python3 ;;
  verilator) need verilator ;;
  yosys) need yosys ;;
  ghdl93 | ghdl08) need ghdl ;;
  *) fail "unknown tool $tool" ;;
esac

case "$tool" in
  iverilog05 | iverilog12)
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    params 0
    status=0
    iverilog_run "20${tool#iverilog}" > run.log 2>&1 || status=$?
    cat run.log
    [ "$status" -eq 0 ] || fail "simulation exited with status $status"
    [ "$(grep -c '^PASS' run.log)" -eq 1 ] || fail "expected exactly one PASS line" ;;
  iverilog-fault)
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    params 1
    status=0
    iverilog_run 2005 > run.log 2>&1 || status=$?
    cat run.log
    [ "$status" -ne 0 ] || fail "the harness passed a module made for other ratios"
    grep -q '^FAIL: ' run.log || fail "no FAIL line" ;;
  verilator)
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    verilator --lint-only -Wall lfsr_divider.v > lint.log 2>&1 || { cat lint.log; fail "verilator exited non-zero"; }
    [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; } ;;
  yosys)
    "$tapdiv_hdl" "${design[@]}" > lfsr_divider.v
    yosys -q -p "read_verilog lfsr_divider.v; synth -top lfsr_divider; check -assert" > synth.log 2>&1 ||
      { cat synth.log; fail "yosys failed"; } ;;
  ghdl93 | ghdl08)
    "$tapdiv_hdl" --lang vhdl "${design[@]}" > lfsr_divider.vhd
    std="${tool#ghdl}"
    std="${std/93/93c}"
    ghdl -a --std="$std" lfsr_divider.vhd
    ghdl -e --std="$std" lfsr_divider
    ghdl -r --std="$std" lfsr_divider --stop-time=100ns ;;
esac
