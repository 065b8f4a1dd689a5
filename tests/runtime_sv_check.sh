#!/usr/bin/env bash
# The run-time divider's SystemVerilog module (--lang sv --runtime) in one
# tool.
#
# usage: runtime_sv_check.sh TOOL TAPDIV_HDL MAX U|D RATIO [OPTION...] [-- SED-EXPRESSION]
# (OPTIONs, such as --recover, go to tapdiv-hdl)
#   lint            verilator --lint-only -Wall: no output at all
#   iverilog12      Icarus -g2012 reads and elaborates it (without its checks)
#   yosys           synthesis leaves the checks out: as many flip-flop cells
#                   as the Verilog module, and as many as its header counts
#   modules         the Verilog and VHDL modules: verilator --lint-only -Wall,
#                   iverilog -g2005 and ghdl -a (93c and 08) print nothing
#   formal          Yosys and Z3 prove every assertion, base case and
#                   induction, to the depth the header gives; every cover is
#                   reached in the base case's depth; the seconds are printed
#   formal-mutant   the proof must fail for the module changed by the sed
#                   expression after --
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")" largest="$3" direction="$4" ratio="$5" name=lfsr_divider
shift 5
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
edit="${1:-}"

. "$(dirname "$(realpath "$0")")/tool_check_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
generate() {  # language file
  "$tapdiv_hdl" --runtime "$largest" --lang "$1" ${options[@]+"${options[@]}"} "$direction" "$ratio" > "$2"
}

flip_flop_cells() {  # read_verilog-options... file
  yosys -q -p "read_verilog $*; synth -top $name; tee -q -o stat.txt stat" > yosys.log 2>&1 ||
    { cat yosys.log; fail "yosys exited non-zero"; }
  awk '$1 ~ /^\$_.*(DFF|FF|LATCH|SR).*_$/ { n += $2 } END { print n + 0 }' stat.txt
}

# Base case and induction to the header's depth, and the covers if asked
# (cover); prints "proved" or the step that failed, with the assertion.
prove_deep() {  # [cover]
  local depth
  depth="$(sed -n 's|^//   yosys-smtbmc -s z3 --unroll -t \([0-9]*\) .*|\1|p' "$name.sv")"
  [ -n "$depth" ] || fail "the header gives no depth for the proof"
  yosys -q -p "read_verilog -sv -formal $name.sv; prep -top $name; async2sync; dffunmap;
    write_smt2 -wires proof.smt2" > yosys.log 2>&1 || { cat yosys.log; fail "yosys could not read $name.sv"; }
  local step flags
  for step in base induction ${1:-}; do
    flags=(-s z3 --unroll -t "$depth")
    [ "$step" != induction ] || flags+=(-i)
    [ "$step" != cover ] || flags+=(-c)
    if ! timeout 600 yosys-smtbmc "${flags[@]}" proof.smt2 > "$step.log" 2>&1 ||
      ! grep -q 'Status: PASSED' "$step.log"; then
      grep -m 2 'failed' "$step.log" || tail -n 3 "$step.log"
      echo "$step failed"
      return
    fi
  done
  echo proved
}

case "$tool" in
  lint)
    need verilator
    generate sv "$name.sv"
    verilator --lint-only -Wall "$name.sv" > lint.log 2>&1 || { cat lint.log; fail "verilator exited non-zero"; }
    [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; } ;;
  iverilog12)
    need iverilog
    generate sv "$name.sv"
    iverilog -g2012 -Wall -o sim "$name.sv" > iverilog.log 2>&1 || { cat iverilog.log; fail "iverilog exited non-zero"; }
    [ ! -s iverilog.log ] || { cat iverilog.log; fail "iverilog printed warnings"; } ;;
  yosys)
    need yosys
    generate verilog "$name.v"
    generate sv "$name.sv"
    cells="$(flip_flop_cells -sv "$name.sv")"
    expected="$(flip_flop_cells "$name.v")"
    [ "$cells" -gt 0 ] || fail "no flip flops"
    [ "$cells" = "$expected" ] || fail "the Verilog module makes $expected flip-flop cells, the SystemVerilog one $cells"
    stated="$(sed -n '/^\/\/ Cost: /,/^\/\/ Timing/p' "$name.v" | sed 's|^// ||' | tr '\n' ' ' |
      sed -n 's/.*(\([0-9]*\) in all).*/\1/p')"
    [ "$stated" = "$cells" ] || fail "the header counts ${stated:-no} flip flops, yosys made $cells" ;;
  modules)
    need verilator iverilog ghdl
    generate verilog "$name.v"
    generate vhdl "$name.vhd"
    verilator --lint-only -Wall "$name.v" > lint.log 2>&1 || { cat lint.log; fail "verilator exited non-zero"; }
    [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; }
    iverilog -g2005 -Wall -o sim "$name.v" > iverilog.log 2>&1 || { cat iverilog.log; fail "iverilog exited non-zero"; }
    [ ! -s iverilog.log ] || { cat iverilog.log; fail "iverilog printed warnings"; }
    for std in 93c 08; do
      ghdl -a --std="$std" "$name.vhd" > ghdl.log 2>&1 || { cat ghdl.log; fail "ghdl --std=$std exited non-zero"; }
      [ ! -s ghdl.log ] || { cat ghdl.log; fail "ghdl --std=$std printed warnings"; }
    done ;;
  formal)
    need yosys yosys-smtbmc z3
    generate sv "$name.sv"
    started="$(date +%s.%N)"
    result="$(prove_deep cover)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" = proved ] || fail "the proof failed"
    covers="$(grep -c ': cover (' "$name.sv")"
    [ "$covers" -gt 0 ] || fail "the module has no cover statement"
    [ "$(grep -c 'Reached cover statement' cover.log)" -eq "$covers" ] || fail "not all $covers covers were reached"
    echo "proved in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s" ;;
  formal-mutant)
    need yosys yosys-smtbmc z3
    generate sv "$name.sv"
    cp "$name.sv" original.sv
    sed -E -i "$edit" "$name.sv"
    if cmp -s original.sv "$name.sv"; then fail "the expression $edit changes nothing"; fi
    result="$(prove_deep)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed for the module changed by $edit" ;;
  *)
    fail "unknown tool $tool" ;;
esac
echo "ok: $tool --runtime $largest ${options[*]+${options[*]} }$direction $ratio"
