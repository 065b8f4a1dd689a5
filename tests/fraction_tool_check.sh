#!/usr/bin/env bash
# Generates a fractional divider with the built tapdiv-hdl and checks it
# in one real tool.
#
# usage: fraction_tool_check.sh TOOL TAPDIV_HDL [--style fast] U|D RATIO... [--OPTION...] [-- SED]
# (options after the ratios go to tapdiv-hdl as they are; SED for formal-mutant)
#   iverilog05, iverilog12  run the module with tests/fraction_tb.v, the
#                           ratios' exact values given to it from the ratios
#                           here (decimal P/Q, decimals or whole numbers):
#                           one PASS line and status 0
#   iverilog-fault          the same harness against the module for the
#                           ratios with each whole part one more: must FAIL
#   verilator               lint the module, and it under the harness, with
#                           -Wall: no output at all
#   yosys                   synthesise the module: it must pass check and
#                           keep the flip flops the header's cost counts
#                           (in the fast style at most those, and no more
#                           than two fewer: it may merge two of one value)
#   ghdl93, ghdl08          the VHDL module with tests/fraction_tb.vhd in
#                           GHDL, --std=93c and --std=08: one PASS note
#   ghdl-fault              that harness against the module for the ratios
#                           with each whole part one more: must FAIL
#   formal-mutant           the --formal proof file, changed by the sed
#                           expression after the design and "--": the
#                           proof (yosys-smtbmc and Z3) must fail
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")"
shift 2
style=()
if [ "${1:-}" = --style ]; then style=("$1" "$2"); shift 2; fi
design=() mutation=""
for arg in "$@"; do [ "$arg" = "--" ] && break; design+=("$arg"); done
[ ${#design[@]} -eq $# ] || mutation="${*: -1}"
here="$(dirname "$(realpath "$0")")"
. "$here/tool_check_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# fraction_params.vh (Verilog) or fraction_params.vhd (VHDL) for the
# ratios, each whole part raised by `raise`.
params() {  # raise language
  python3 - "$1" "$2" "${design[@]:1}" > "fraction_params.$2" <<'PY'
import sys
from fractions import Fraction
raise_by = int(sys.argv[1])
language = sys.argv.pop(2)
ratios = [Fraction(text) for text in sys.argv[2:] if not text.startswith("--")]
k = len(ratios)
sel_bits = max(1, (k - 1).bit_length())
wholes = [q.numerator // q.denominator + raise_by for q in ratios]
rems = [q.numerator % q.denominator for q in ratios]
dens = [q.denominator for q in ratios]
any_fraction = any(q.denominator > 1 for q in ratios)
if language == "vhd":
    def array(values):
        return "(" + ", ".join("%d => x\"%016x\"" % (i, v) for i, v in enumerate(values)) + ")"
    print("library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n\npackage fraction_params is")
    print("  constant K : natural := %d;" % k)
    print("  constant SEL_BITS : natural := %d;" % sel_bits)
    print("  constant CLOCKS : natural := 400000;")
    print("  constant ANY_FRACTION : boolean := %s;" % ("true" if any_fraction else "false"))
    print("  type parts is array (0 to K - 1) of unsigned(63 downto 0);")
    for name, values in (("WHOLES", wholes), ("REMS", rems), ("DENS", dens)):
        print("  constant %s : parts := %s;" % (name, array(values)))
    print("end package fraction_params;")
    sys.exit(0)
def packed(values):
    return "{" + ", ".join("64'd%d" % v for v in reversed(values)) + "}"
print("  localparam integer K = %d;" % k)
print("  localparam integer SEL_BITS_DECLARED = %d;" % sel_bits)
print("  localparam integer CLOCKS = 400000;")
print("  localparam ANY_FRACTION = %d;" % int(any_fraction))
print("  localparam [64*K-1:0] WHOLES = %s;" % packed(wholes))
print("  localparam [64*K-1:0] REMS = %s;" % packed(rems))
print("  localparam [64*K-1:0] DENS = %s;" % packed(dens))
if k > 1:
    print("`define HAS_SEL")
PY
}

ghdl_run() {  # std
  local words=("${design[@]:1}")
  words=("${words[@]/--*/}")
  if [ "$(printf '%s\n' "${words[@]}" | grep -c .)" -gt 1 ]; then
    sed 's/-- @SEL@/sel => sel,/' "$here/fraction_tb.vhd" > fraction_tb.vhd
  else
    cp "$here/fraction_tb.vhd" fraction_tb.vhd
  fi
  ghdl -a --std="$1" fraction_params.vhd lfsr_divider.vhd fraction_tb.vhd
  ghdl -e --std="$1" fraction_tb
  ghdl -r --std="$1" fraction_tb
}

iverilog_run() {  # standard
  iverilog -g"$1" -I. -o sim lfsr_divider.v "$here/fraction_tb.v"
  vvp -n sim
}

case "$tool" in
  iverilog05 | iverilog12 | iverilog-fault) need iverilog vvp python3 ;;
  verilator) need verilator python3 ;;
  yosys) need yosys ;;
  ghdl93 | ghdl08 | ghdl-fault) need ghdl python3 ;;
  formal-mutant) need yosys yosys-smtbmc z3 ;;
  *) fail "unknown tool $tool" ;;
esac

# Runs a harness: PASS once and status 0, or with fault set, a FAIL and a
# non-zero status.
run_harness() {  # pass|fault command...
  local expect="$1" status=0
  shift
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  if [ "$expect" = fault ]; then
    [ "$status" -ne 0 ] || fail "the harness passed a module made for other ratios"
    grep -q 'FAIL: ' run.log || fail "no FAIL report"
    return
  fi
  [ "$status" -eq 0 ] || fail "simulation exited with status $status"
  [ "$(grep -c 'PASS: ' run.log)" -eq 1 ] || fail "expected exactly one PASS"
  ! grep -q 'FAIL' run.log || fail "a FAIL report"
}

case "$tool" in
  iverilog05 | iverilog12 | iverilog-fault)
    "$tapdiv_hdl" "${style[@]}" "${design[@]}" > lfsr_divider.v
    if [ "$tool" = iverilog-fault ]; then
      params 1 vh
      run_harness fault iverilog_run 2005
    else
      params 0 vh
      run_harness pass iverilog_run "20${tool#iverilog}"
    fi ;;
  verilator)
    "$tapdiv_hdl" "${style[@]}" "${design[@]}" > lfsr_divider.v
    params 0 vh
    for top in lfsr_divider fraction_tb; do
      verilator --lint-only -Wall --timing -I. --top-module "$top" lfsr_divider.v "$here/fraction_tb.v" > lint.log 2>&1 ||
        { cat lint.log; fail "verilator exited non-zero"; }
      [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; }
    done ;;
  yosys)
    "$tapdiv_hdl" "${style[@]}" "${design[@]}" > lfsr_divider.v
    yosys -q -p "read_verilog lfsr_divider.v; synth -top lfsr_divider; check -assert; tee -o stat.log stat" \
      > synth.log 2>&1 || { cat synth.log; fail "yosys failed"; }
    # the cost sentence may wrap, so it is read with the comment markers gone
    counted="$(tr -d '\n/' < lfsr_divider.v | sed -n 's/.*for the fraction (\([0-9]*\) *in all).*/\1/p')"
    kept="$(awk '$1 ~ /^\$_.*DFF/ { n += $2 } END { print n + 0 }' stat.log)"
    if [ ${#style[@]} -gt 0 ]; then
      counted="$(sed -n 's/^\/\/ Cost: at most \([0-9]*\) flip flops.*/\1/p' lfsr_divider.v)"
      [ -n "$counted" ] || fail "no flip-flop count in the header"
      [ "$kept" -le "$counted" ] && [ "$kept" -ge $((counted - 2)) ] ||
        fail "synthesis keeps $kept flip flops, the header counts at most $counted"
    else
      [ -n "$counted" ] || fail "no flip-flop count in the header"
      [ "$kept" = "$counted" ] || fail "synthesis keeps $kept flip flops, the header counts $counted"
    fi ;;
  formal-mutant)
    "$tapdiv_hdl" --formal "${design[@]}" > right.v
    sed -E "$mutation" right.v > mutant.v
    ! cmp -s right.v mutant.v || fail "the change $mutation matches nothing"
    result="$(prove "$work" mutant.v lfsr_divider_formal -formal)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed with $mutation"
    echo "ok: the proof fails with $mutation" ;;
  ghdl93 | ghdl08 | ghdl-fault)
    "$tapdiv_hdl" "${style[@]}" --lang vhdl "${design[@]}" > lfsr_divider.vhd
    if [ "$tool" = ghdl-fault ]; then
      params 1 vhd
      run_harness fault ghdl_run 08
    else
      params 0 vhd
      std="${tool#ghdl}"
      run_harness pass ghdl_run "${std/93/93c}"
    fi ;;
esac
