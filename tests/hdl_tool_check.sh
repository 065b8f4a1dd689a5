#!/usr/bin/env bash
# Generates a divider with the built tapdiv-hdl into a temporary directory
# and proves it in one real tool.
#
# usage: hdl_tool_check.sh TOOL TAPDIV_HDL FLIP_FLOPS U|D RATIO... [-- U|D RATIO...]
#   iverilog05, iverilog12    run the module with its testbench in Icarus as
#                             Verilog-2005 and as SystemVerilog: exactly one
#                             PASS line, last, and exit status 0
#   verilator-sim             the same, built by verilator --binary --timing
#   ghdl93, ghdl08            the same in GHDL, --std=93c and --std=08, whose
#                             analysis and elaboration print nothing
#   verilator                 lint the module alone and with its testbench
#                             under -Wall: no output at all
#   yosys                     synthesise: exactly the flip-flop cells that the
#                             header's cost line counts: FLIP_FLOPS for the
#                             register, and counting up with k distinct ratios
#                             ceil(log2 k) more for period_sel (repeated
#                             ratios may leave fewer, as the header says)
#   agree                     Icarus -g2005 and -g2012 and GHDL 93c and 08 all
#                             pass with the same PASS line: the same ticks
#                             and sel changes under the same random inputs
#   iverilog-fault, ghdl-fault  the testbench for the ratios before -- must
#                             fail against the module for the ratios after it
#   iverilog-pattern-fault, ghdl-pattern-fault  the same, where both designs
#                             have the very same register, so that only
#                             their patterns differ
#   iverilog-mutant, ghdl-mutant  the testbench must fail against its own
#                             module changed by the sed expression after --
#   iverilog-badarg, verilator-badarg, ghdl-badarg  a malformed seed must be
#                             refused: no PASS and a non-zero status
#   sv-lint                   the SystemVerilog module (--lang sv) alone and
#                             with its testbench under verilator --lint-only
#                             -Wall: no output at all
#   sv-assert                 the testbench runs it, assertions on, built by
#                             verilator --binary --timing --assert: as
#                             verilator-sim
#   sv-assert-mutant          the same with the module changed by the sed
#                             expression after --: it must fail with
#                             Verilator's message of a failed assertion
#   sv-assert-fault           the same for the module of the design after --
#                             with the checks of this one, under the
#                             testbench of that design (which passes its own
#                             module): only the checks can catch it
#   sv-iverilog12             Icarus -g2012 runs it (without its checks) with
#                             the testbench: as iverilog12
#   sv-yosys                  synthesis leaves the checks out: as many
#                             flip-flop cells as the Verilog module (a fast
#                             fractional one, whose Verilog may take the serial
#                             phase unit: no more than its own header counts)
#   sv-formal                 Yosys and Z3 prove every assertion, base case
#                             and induction, 4 steps each, and the seconds
#                             the proof took are printed
#   sv-formal-mutant          the proof must fail for the module changed by
#                             the sed expression after --
#   sv-formal-fault           the proof must fail for the module of the
#                             design after -- with the checks of this one
#   sv-cover                  yosys-smtbmc -c reaches every cover statement
#                             within 24 clocks (for designs of short periods)
# HDL_NAME in the environment names the module (default lfsr_divider).
# Every case first checks that the design has FLIP_FLOPS stages. A missing
# tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

tool="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3" name="${HDL_NAME:-lfsr_divider}"
shift 3
design=() other=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do design+=("$1"); shift; done
[ $# -gt 0 ] && shift
other=("$@")


. "$(dirname "$(realpath "$0")")/tool_check_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

width="$("$tapdiv_hdl" --lang text "${design[@]}" | sed -n 's/^number of flip flops required will be *//p')"
[ "$width" = "$flip_flops" ] || fail "expected $flip_flops flip flops, the design has $width"

# Counting up with k > 1 ratios, period_sel holds the period's ratio in
# ceil(log2 k) flip flops; counting down needs none. Options (such as
# --recover) may stand among the direction and the ratios.
period_sel_bits() {
  local words=() word bits=0
  for word in "${design[@]}"; do [[ "$word" == -* ]] || words+=("$word"); done
  local k=$((${#words[@]} - 1))
  case "${words[0]}" in U | u | up | UP | Up) ;; *) k=1 ;; esac
  while [ $((1 << bits)) -lt "$k" ]; do bits=$((bits + 1)); done
  echo "$bits"
}

generate() {  # language suffix module-args...
  local lang="$1" suffix="$2"
  shift 2
  "$tapdiv_hdl" --lang "$lang" --name "$name" "$@" > "$name.$suffix"
  "$tapdiv_hdl" --lang "$lang" --name "$name" --testbench "${design[@]}" > "${name}_tb.$suffix"
}

# A run that passes prints exactly one PASS line, as its last line (before
# Verilator's own note of $finish).
expect_pass() {
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -eq 0 ] || fail "simulation exited with status $status"
  [ "$(grep -c '^PASS' run.log)" -eq 1 ] || fail "expected exactly one PASS line"
  grep -v '^- .*Verilog \$finish$' run.log | tail -n 1 | grep -q '^PASS' || fail "PASS is not the last line"
}

expect_refusal() {
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -ne 0 ] || fail "the testbench exited 0 for a module it should reject"
  if grep -q '^PASS' run.log; then fail "the testbench printed PASS for a module it should reject"; fi
}

# The simulations read the module and testbench files ending in .$ext (sv
# for the SystemVerilog module, whose checks Verilator runs with --assert).
ext=v verilator_options=()

iverilog_run() {  # generation vvp-arguments...
  local generation="$1"
  shift
  iverilog -g"$generation" -Wall -o sim "$name.$ext" "${name}_tb.$ext"
  vvp -n sim "$@"
}

verilator_run() {  # run-arguments...
  verilator --binary --timing -Wall "${verilator_options[@]}" --top-module "${name}_tb" -Mdir obj "$name.$ext" \
    "${name}_tb.$ext" > build.log 2>&1 || { cat build.log; return 1; }
  "./obj/V${name}_tb" "$@"
}

# Analysis and elaboration print nothing: a warning (such as a declaration
# that hides the entity's name) fails the run.
ghdl_run() {  # std run-arguments...
  local std="$1"
  shift
  { ghdl -a --std="$std" "$name.vhd" "${name}_tb.vhd" && ghdl -e --std="$std" "${name}_tb"; } > analysis.log 2>&1 ||
    { cat analysis.log; return 1; }
  [ ! -s analysis.log ] || { cat analysis.log; echo "GHDL warned"; return 1; }
  ghdl -r --std="$std" "${name}_tb" "$@"
}

# The design before -- and the one after it share their register (stages,
# taps, inverts) and so differ in their patterns only.
same_register() {
  local mine theirs
  mine="$("$tapdiv_hdl" --lang text "${design[@]}" | sed -n '1,2p')"
  theirs="$("$tapdiv_hdl" --lang text "${other[@]}" | sed -n '1,2p')"
  echo "$mine"
  [ "$mine" = "$theirs" ] || fail "the designs have different registers: $theirs"
}

# The module of the design after -- up to its checks, then the checks of
# this one ($name.sv), in faulty.sv: the two must differ.
splice_other() {
  "$tapdiv_hdl" --lang sv --name "$name" "${other[@]}" > other.sv
  grep -q '^`ifndef SYNTHESIS' other.sv || fail "the other design has no checks"
  { sed -n '/^`ifndef SYNTHESIS/q; p' other.sv; sed -n '/^`ifndef SYNTHESIS/,$p' "$name.sv"; } > faulty.sv
  if cmp -s faulty.sv "$name.sv"; then fail "the two designs give the same module"; fi
}

# A run that Verilator stopped at a failed assertion of the module itself
# (an instance's, below the testbench's scope), not of the testbench.
expect_module_assertion() {  # run-command...
  expect_refusal "$@"
  grep -Eq "Assertion failed in TOP\.${name}_tb\.[][A-Za-z0-9_.]+\.[A-Za-z0-9_]+: 'assert' failed" run.log ||
    fail "no assertion of the module failed"
}

# Applies the sed expression given after -- to the module, which must change.
mutate() {  # file
  cp "$1" original
  sed -E -i "${other[*]}" "$1"
  if cmp -s original "$1"; then fail "the expression ${other[*]} changes nothing"; fi
}

# The flip-flop cells of the module after synthesis in Yosys.
flip_flop_cells() {  # read_verilog-options... file
  yosys -q -p "read_verilog $*; synth -top $name; tee -q -o stat.txt stat" > yosys.log 2>&1 ||
    { cat yosys.log; fail "yosys exited non-zero"; }
  cat stat.txt >&2
  awk '$1 ~ /^\$_.*(DFF|FF|LATCH|SR).*_$/ { n += $2 } END { print n + 0 }' stat.txt
}

lint() {  # files...
  verilator --lint-only -Wall --timing "$@" > lint.log 2>&1 || { cat lint.log; fail "verilator exited non-zero"; }
  [ ! -s lint.log ] || { cat lint.log; fail "verilator printed warnings"; }
}

case "$tool" in
  iverilog05 | iverilog12)
    need iverilog vvp
    generate verilog v "${design[@]}"
    expect_pass iverilog_run "20${tool#iverilog}" ;;
  verilator-sim)
    need verilator
    generate verilog v "${design[@]}"
    expect_pass verilator_run ;;
  ghdl93 | ghdl08)
    need ghdl
    generate vhdl vhd "${design[@]}"
    std="${tool#ghdl}"
    expect_pass ghdl_run "${std/93/93c}" ;;
  agree)
    need iverilog vvp ghdl
    generate verilog v "${design[@]}"
    generate vhdl vhd "${design[@]}"
    for run in "iverilog_run 2005" "iverilog_run 2012" "ghdl_run 93c" "ghdl_run 08"; do
      expect_pass $run
      grep '^PASS' run.log >> passes.txt
    done
    [ "$(sort -u passes.txt | wc -l)" -eq 1 ] || { cat passes.txt; fail "the simulators disagree"; } ;;
  iverilog-fault | iverilog-pattern-fault | ghdl-fault | ghdl-pattern-fault)
    [[ "$tool" != *-pattern-fault ]] || same_register
    ;;&
  iverilog-fault | iverilog-pattern-fault)
    need iverilog vvp
    generate verilog v "${other[@]}"
    expect_refusal iverilog_run 2005
    grep -q '^FAIL: ' run.log || fail "no FAIL line" ;;
  ghdl-fault | ghdl-pattern-fault)
    need ghdl
    generate vhdl vhd "${other[@]}"
    for std in 93c 08; do
      expect_refusal ghdl_run "$std"
      grep -q 'FAIL: ' run.log || fail "no FAIL message"
    done ;;
  iverilog-mutant)
    need iverilog vvp
    generate verilog v "${design[@]}"
    mutate "$name.v"
    expect_refusal iverilog_run 2005
    grep -q '^FAIL: ' run.log || fail "no FAIL line" ;;
  ghdl-mutant)
    need ghdl
    generate vhdl vhd "${design[@]}"
    mutate "$name.vhd"
    expect_refusal ghdl_run 93c
    grep -q 'FAIL: ' run.log || fail "no FAIL message" ;;
  iverilog-badarg)
    need iverilog vvp
    generate verilog v "${design[@]}"
    for seed in abc 12x ""; do
      expect_refusal iverilog_run 2012 "+seed=$seed"
      grep -q "^FAIL: +seed=$seed is not a decimal number" run.log || fail "no message naming the seed"
    done ;;
  verilator-badarg)
    need verilator
    generate verilog v "${design[@]}"
    expect_refusal verilator_run +seed=0x10
    grep -q '^FAIL: +seed=0x10 is not a decimal number' run.log || fail "no message naming the seed" ;;
  ghdl-badarg)
    need ghdl
    generate vhdl vhd "${design[@]}"
    for seed in abc -3; do
      expect_refusal ghdl_run 08 "-gseed=$seed"
    done ;;
  verilator)
    need verilator
    generate verilog v "${design[@]}"
    lint "$name.v"
    lint "$name.v" "${name}_tb.v" ;;
  yosys)
    need yosys
    "$tapdiv_hdl" --name "$name" "${design[@]}" > "$name.v"
    cells="$(flip_flop_cells "$name.v")"
    # The cost sentence may run on to the next line.
    cost="$(grep -A1 '^// Cost: ' "$name.v" | tr '\n' ' ')" || fail "the header has no cost line"
    [[ "$cost" == "// Cost: $flip_flops flip flops for the register"* ]] || fail "the cost line counts another register: $cost"
    expected="$(sed -n 's/.*(\([0-9]*\) in all).*/\1/p' <<< "$cost")"
    [ -n "$expected" ] || expected="$flip_flops"
    # Repeated ratios and a fraction's registers: the header counts those.
    if ! grep -Eq '^// (Repeated ratios|Fractional ratios:)' "$name.v"; then
      [ "$expected" = $((flip_flops + $(period_sel_bits))) ] || fail "the header counts $expected flip flops"
    fi
    [ "$cells" = "$expected" ] || fail "the header counts $expected flip-flop cells, yosys made $cells" ;;
  sv-lint)
    need verilator
    generate sv sv "${design[@]}"
    lint "$name.sv"
    lint "$name.sv" "${name}_tb.sv" ;;
  sv-assert | sv-assert-mutant | sv-assert-fault)
    need verilator
    generate sv sv "${design[@]}"
    ext=sv verilator_options=(--assert)
    ;;&
  sv-assert)
    expect_pass verilator_run ;;
  sv-assert-mutant)
    mutate "$name.sv"
    expect_module_assertion verilator_run ;;
  sv-assert-fault)
    # The other design's testbench passes its own module, checks and all;
    # with this design's checks an assertion fails.
    splice_other
    "$tapdiv_hdl" --lang sv --name "$name" --testbench "${other[@]}" > "${name}_tb.sv"
    cp other.sv "$name.sv"
    expect_pass verilator_run
    cp faulty.sv "$name.sv"
    rm -rf obj
    expect_module_assertion verilator_run ;;
  sv-iverilog12)
    need iverilog vvp
    generate sv sv "${design[@]}"
    ext=sv
    expect_pass iverilog_run 2012 ;;
  sv-yosys)
    need yosys
    "$tapdiv_hdl" --name "$name" "${design[@]}" > "$name.v"
    "$tapdiv_hdl" --lang sv --name "$name" "${design[@]}" > "$name.sv"
    cells="$(flip_flop_cells -sv "$name.sv")"
    if grep -q '^// This module takes the pipelined phase unit' "$name.sv"; then
      # A fast fractional module whose Verilog may take another phase unit
      # and reset: the checks must add no flip flop to those its header counts.
      most="$(sed -n 's|^// Cost: at most \([0-9]*\) flip flops.*|\1|p' "$name.sv")"
      [ -n "$most" ] || fail "the SystemVerilog module's header counts no flip flops"
      [ "$cells" -le "$most" ] || fail "the SystemVerilog module's header counts at most $most flip flops, yosys made $cells"
    else
      expected="$(flip_flop_cells "$name.v")"
      [ "$cells" = "$expected" ] || fail "the Verilog module makes $expected flip-flop cells, the SystemVerilog one $cells"
    fi ;;
  sv-formal | sv-formal-mutant | sv-formal-fault | sv-cover)
    need yosys yosys-smtbmc z3
    "$tapdiv_hdl" --lang sv --name "$name" "${design[@]}" > "$name.sv"
    ;;&
  sv-formal-fault)
    splice_other
    result="$(prove "$work" faulty.sv "$name" -sv -formal)"
    echo "$result"
    if grep -q '^FAIL: yosys could not read' <<< "$result"; then fail "a module Yosys cannot read proves nothing"; fi
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the checks of ${design[*]} hold for the module of ${other[*]}" ;;
  sv-cover)
    (yosys -q -p "read_verilog -sv -formal $name.sv; prep -top $name; async2sync; dffunmap;
      write_smt2 -wires cover.smt2") > yosys.log 2>&1 || { cat yosys.log; fail "yosys could not read $name.sv"; }
    timeout 600 yosys-smtbmc -s z3 --unroll -c -t 24 cover.smt2 > cover.log 2>&1 || { tail -n 5 cover.log; fail "a cover was not reached"; }
    grep 'Reached cover statement' cover.log
    covers="$(grep -c ': cover (' "$name.sv")"
    [ "$covers" -gt 0 ] || fail "the module has no cover statement"
    [ "$(grep -c 'Reached cover statement' cover.log)" -eq "$covers" ] || fail "not all $covers covers were reached" ;;
  sv-formal)
    started="$(date +%s.%N)"
    result="$(prove "$work" "$name.sv" "$name" -sv -formal)"
    echo "$result"
    [ "$(tail -n 1 <<< "$result")" = proved ] || fail "the proof failed: ${design[*]}"
    echo "proved in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s" ;;
  sv-formal-mutant)
    mutate "$name.sv"
    result="$(prove "$work" "$name.sv" "$name" -sv -formal)"
    echo "$result"
    if grep -q '^FAIL: yosys could not read' <<< "$result"; then fail "a module Yosys cannot read proves nothing"; fi
    [ "$(tail -n 1 <<< "$result")" != proved ] || fail "the proof passed for the module changed by ${other[*]}" ;;
  *)
    fail "unknown tool $tool" ;;
esac
echo "ok: $tool ${design[*]}"
