#!/usr/bin/env bash
# The run-time testbench templates as they stand, against the behavioural
# divider of tests/runtime_dut.v and .vhd: Verilator lints the Verilog one
# clean; Icarus (-g2005, -g2012), Verilator --binary and GHDL (93c, 08) run
# them to one and the same PASS line, with the test hook that makes the
# period after rst end early and without; and each fault the divider can be
# built with (mutant 1 to 9) fails in Icarus and in GHDL.
#   runtime_templates_check.sh TEMPLATE_DIR TESTS_DIR
set -uo pipefail
source "$(dirname "$0")/tool_check_lib.sh"
need verilator iverilog vvp ghdl
templates="$(cd "$1" && pwd)" tests="$(cd "$2" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
verilog=("$templates/runtime_testbench.v" "$tests/runtime_dut.v")
vhdl=("$tests/runtime_dut.vhd" "$templates/runtime_testbench.vhd")

verilator --lint-only -Wall --timing --top-module runtime_testbench "${verilog[@]}" > lint 2>&1 || { cat lint; fail "Verilator lint"; }
[ -s lint ] && { cat lint; fail "Verilator warns"; }

# The run's PASS line, or the FAIL that stopped it, as the run's last word.
icarus() {  # generation mutant [lead]
  iverilog -g"$1" -Wall -Pruntime_testbench.MUTANT="$2" -Pruntime_testbench.LEAD="${3:-0}" -o tb "${verilog[@]}" > icarus 2>&1 || { cat icarus; fail "Icarus -g$1"; }
  [ -s icarus ] && { cat icarus; fail "Icarus -g$1 warns"; }
  vvp -n tb > run 2>&1
}
ghdl_run() {  # std mutant [lead]
  rm -f ./*.cf
  { ghdl -a --std="$1" "${vhdl[@]}" && ghdl -e --std="$1" runtime_testbench; } > ghdl 2>&1 || { cat ghdl; fail "GHDL --std=$1"; }
  [ -s ghdl ] && { cat ghdl; fail "GHDL --std=$1 warns"; }
  ghdl -r --std="$1" runtime_testbench -gmutant="$2" -glead_clocks="${3:-0}" > run 2>&1
}
passed() { [ "$(grep -c '^PASS' run)" -eq 1 ] && ! grep -q 'FAIL' run; }

for generation in 2005 2012; do
  icarus $generation 0 && passed || { cat run; fail "Icarus -g$generation"; }
  grep '^PASS' run >> passes
done
verilator --binary --timing -Wall --top-module runtime_testbench -Mdir obj "${verilog[@]}" > build 2>&1 || { cat build; fail "Verilator --binary"; }
./obj/Vruntime_testbench > run 2>&1 && passed || { cat run; fail "Verilator"; }
grep '^PASS' run >> passes
for std in 93c 08; do
  ghdl_run $std 0 && passed || { cat run; fail "GHDL --std=$std"; }
  grep '^PASS' run >> passes
done
[ "$(sort -u passes | wc -l)" -eq 1 ] || { cat passes; fail "the simulators disagree"; }
head -n 1 passes

icarus 2012 0 3 && passed || { cat run; fail "Icarus with the hook"; }
grep '^PASS' run > hooked
ghdl_run 93c 0 3 && passed || { cat run; fail "GHDL with the hook"; }
grep '^PASS' run >> hooked
[ "$(sort -u hooked | wc -l)" -eq 1 ] || { cat hooked; fail "the simulators disagree with the hook"; }
cmp -s passes hooked && fail "the hook changes nothing"
echo "with the hook: $(head -n 1 hooked)"

for mutant in 1 2 3 4 5 6 7 8 9; do
  icarus 2005 $mutant
  if passed || ! grep -q '^FAIL: ' run; then cat run; fail "Icarus passes the divider with fault $mutant"; fi
  echo "fault $mutant, Icarus: $(grep '^FAIL: ' run | head -n 1)"
  ghdl_run 08 $mutant
  if passed || ! grep -q 'FAIL: ' run; then cat run; fail "GHDL passes the divider with fault $mutant"; fi
done
echo "PASS: the run-time templates pass the behavioural divider and fail each of its faults"
