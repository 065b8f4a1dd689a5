#!/usr/bin/env bash
# The run-time divider's SystemVerilog module (--lang sv --runtime) in one
# tool.
#
# usage: runtime_sv_check.sh TOOL TAPDIV_HDL MAX U|D RATIO [OPTION...] [-- SED-EXPRESSION]
# (OPTIONs, such as --recover, go to tapdiv-hdl)
#   lint            verilator --lint-only -Wall: no output at all
#   iverilog12      Icarus -g2012 reads and elaborates it (without its checks)
#   iverilog12-tb   Icarus -g2012 runs it (without its checks) with the
#                   generated testbench: exactly one PASS line, last
#   assert          the header's Verilator commands build and run it with its
#                   checks and the generated testbench: exactly one PASS
#                   line, last, no assertion failed
#   assert-mutant   the same for the module changed by the sed expression
#                   after --: it must fail with one of the module's own
#                   assertions (an instance's, below the testbench), before
#                   the testbench sees the fault
#   yosys           synthesis leaves the checks out: as many flip-flop cells
#                   as the Verilog module, and as many as its header counts
#                   (OPTIONs may ask for the fast style: --style fast)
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
generate() {  # language file [tapdiv-hdl-option...]
  local lang="$1" file="$2"
  shift 2
  "$tapdiv_hdl" --runtime "$largest" --lang "$lang" "$@" ${options[@]+"${options[@]}"} "$direction" "$ratio" > "$file"
}

# Applies the sed expression given after -- to the file, which must change.
mutate() {  # file
  cp "$1" original
  sed -E -i "$edit" "$1"
  if cmp -s original "$1"; then fail "the expression $edit changes nothing"; fi
}

# The module and the testbench that its header's Verilator commands read.
generate_for_verilator() {
  generate sv "$name.sv"
  generate verilog "${name}_tb.v" --testbench
}

# Runs the header's "build:" and "run:" commands, word for word; the run's
# output goes to run.log, its status is returned.
header_verilator_run() {
  local build run
  build="$(sed -n '/^\/\/   build: /,/^\/\/   run: /p' "$name.sv" | sed '$d' | sed 's|^// *||; s|^build: ||; s|\\$||' | tr '\n' ' ')"
  run="$(sed -n 's|^//   run: *||p' "$name.sv")"
  [[ "$build" == verilator* && -n "$run" ]] || fail "the header gives no Verilator commands"
  echo "build: $build" > commands.log
  echo "run: $run" >> commands.log
  bash -c "$build" > build.log 2>&1 || { cat build.log; fail "the header's build command failed"; }
  local status=0
  bash -c "$run" > run.log 2>&1 || status=$?
  cat run.log
  return "$status"
}

# Exactly one PASS line, the last but for Verilator's note of $finish.
check_pass_log() {
  [ "$(grep -c '^PASS' run.log)" -eq 1 ] || fail "expected exactly one PASS line"
  grep -v '^- .*Verilog \$finish$' run.log | tail -n 1 | grep -q '^PASS' || fail "PASS is not the last line"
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
  iverilog12-tb)
    need iverilog vvp
    generate sv "$name.sv"
    generate verilog "${name}_tb.v" --testbench
    iverilog -g2012 -Wall -o sim "$name.sv" "${name}_tb.v" > iverilog.log 2>&1 || { cat iverilog.log; fail "iverilog exited non-zero"; }
    [ ! -s iverilog.log ] || { cat iverilog.log; fail "iverilog printed warnings"; }
    status=0
    vvp -n sim > run.log 2>&1 || status=$?
    cat run.log
    [ "$status" -eq 0 ] || fail "simulation exited with status $status"
    check_pass_log ;;
  assert)
    need verilator
    generate_for_verilator
    status=0
    header_verilator_run || status=$?
    [ "$status" -eq 0 ] || fail "simulation exited with status $status"
    if grep -q 'Assertion failed' run.log; then fail "an assertion failed"; fi
    check_pass_log ;;
  assert-mutant)
    need verilator
    generate_for_verilator
    mutate "$name.sv"
    status=0
    header_verilator_run || status=$?
    [ "$status" -ne 0 ] || fail "the simulation exited 0 for a faulty module"
    if grep -q '^PASS' run.log; then fail "the testbench printed PASS for a faulty module"; fi
    if grep -q '^FAIL' run.log; then fail "the testbench saw the fault before the module's assertions"; fi
    grep -Eq "Assertion failed in TOP\.${name}_tb\.[][A-Za-z0-9_.]+\.[A-Za-z0-9_]+: 'assert' failed" run.log ||
      fail "no assertion of the module failed" ;;
  yosys)
    need yosys
    generate verilog "$name.v"
    generate sv "$name.sv"
    cells="$(flip_flop_cells -sv "$name.sv")"
    expected="$(flip_flop_cells "$name.v")"
    [ "$cells" -gt 0 ] || fail "no flip flops"
    [ "$cells" = "$expected" ] || fail "the Verilog module makes $expected flip-flop cells, the SystemVerilog one $cells"
    # "(N in all)" on the compact style's cost line, "N flip flops in all" on the fast one's
    stated="$(sed -n '/^\/\/ Cost/,/^\/\/ Timing/p' "$name.v" | sed 's|^// ||' | tr '\n' ' ' |
      sed -n 's/.*(\([0-9]*\) in all).*/\1/p; t; s/.*Cost of the fast style: \([0-9]*\) flip flops in all.*/\1/p')"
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
    mutate "$name.sv"
    result="$(prove_deep)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed for the module changed by $edit" ;;
  *)
    fail "unknown tool $tool" ;;
esac
echo "ok: $tool --runtime $largest ${options[*]+${options[*]} }$direction $ratio"
