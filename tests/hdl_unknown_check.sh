#!/usr/bin/env bash
# Unknown values in simulation, and what synthesis makes of the VHDL that
# shows them, for a divider written by the built tapdiv-hdl.
#
# usage: hdl_unknown_check.sh CHECK TAPDIV_HDL FLIP_FLOPS [OPTION...] U|D RATIO...
#   iverilog     tests/unknown_tb.v in Icarus, -g2005 and -g2012
#   ghdl         tests/unknown_tb.vhd in GHDL, --std=93c and --std=08: the
#                same checks, so VHDL shows an unknown as Verilog does
#   vhdl-synth   the VHDL module through ghdl --synth (93c and 08) and Yosys:
#                the same cells with the lines between "pragma translate_off"
#                and "translate_on" taken out (they are for simulation only).
#                GHDL 2.0's Verilog output drops the "when others" value of a
#                selected assignment, so its cells are compared only with
#                each other, never with those of the Verilog module
# A recovering design (--recover) is run for 2^n + 2N clocks before its
# first reset (registers of up to 12 bits), other designs for 64: tick must
# stay unknown all that while, though the hardware would be counting.
# Options before the direction (for example --style fast) go to tapdiv-hdl.
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

check="$1" tapdiv_hdl="$(realpath "$2")" flip_flops="$3"
shift 3
here="$(dirname "$(realpath "$0")")"

. "$here/tool_check_lib.sh"

case "$check" in
  iverilog) need iverilog vvp ;;
  ghdl) need ghdl ;;
  vhdl-synth) need ghdl yosys ;;
  *) fail "unknown check $check" ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$tapdiv_hdl" --lang text "$@" > report.txt
width="$(sed -n 's/^number of flip flops required will be *//p' report.txt)"
[ "$width" = "$flip_flops" ] || fail "expected $flip_flops flip flops, the design has $width"
mapfile -t ratios < <(sed -n 's/^the pattern for the *\([0-9]*\)-1 code is.*/\1/p' report.txt)
k="${#ratios[@]}" sel_bits=0 largest=0
while [ $((1 << sel_bits)) -lt "$k" ]; do sel_bits=$((sel_bits + 1)); done
for ratio in "${ratios[@]}"; do [ "$ratio" -gt "$largest" ] && largest="$ratio"; done

pre=64
[[ " $* " == *" --recover "* ]] && [ "$width" -le 12 ] && pre=$(((1 << width) + 2 * largest))
# Verilog's == is X only where the known bits agree, so an unknown
# period_sel may take until the register comes round to such a state.
cycle=$((width <= 16 ? 1 << width : 1 << 16))
limit=$((cycle + 2 * ratios[0] + 8))

vhdl_synth() {  # std vhdl-file stat-file
  rm -rf lib && mkdir lib
  ghdl -a --std="$1" --workdir=lib "$2"
  ghdl --synth --std="$1" --workdir=lib --out=verilog lfsr_divider > synth.v 2> synth.log || { cat synth.log; fail "ghdl --synth failed"; }
  yosys -q -p "read_verilog synth.v; synth -top lfsr_divider; tee -q -o $3 stat" > yosys.log 2>&1 ||
    { cat yosys.log; fail "yosys exited non-zero"; }
}

case "$check" in
  iverilog)
    "$tapdiv_hdl" "$@" > lfsr_divider.v
    defines=()
    [ "$sel_bits" -gt 0 ] && defines+=("-DSEL_PORT")
    for generation in 2005 2012; do
      iverilog -g"$generation" -Wall "${defines[@]}" -Punknown_tb.RATIO="${ratios[0]}" -Punknown_tb.SEL_BITS="$sel_bits" \
        -Punknown_tb.PRE="$pre" -Punknown_tb.LIMIT="$limit" -o sim lfsr_divider.v "$here/unknown_tb.v"
      status=0
      vvp -n sim > run.log 2>&1 || status=$?
      cat run.log
      [ "$status" -eq 0 ] && tail -n 1 run.log | grep -q '^PASS' || fail "expected a PASS line, last (-g$generation)"
    done ;;
  ghdl)
    "$tapdiv_hdl" --lang vhdl "$@" > lfsr_divider.vhd
    {
      echo "library ieee;"
      echo "use ieee.std_logic_1164.all;"
      echo "entity unknown_dut is"
      echo "  port (clk, rst, ce : in std_logic; sel : in std_logic_vector; tick : out std_logic);"
      echo "end entity unknown_dut;"
      echo "architecture wrap of unknown_dut is"
      echo "begin"
      echo "  dut : entity work.lfsr_divider"
      if [ "$sel_bits" -gt 0 ]; then
        echo "    port map (clk => clk, rst => rst, ce => ce, sel => sel, tick => tick);"
      else
        echo "    port map (clk => clk, rst => rst, ce => ce, tick => tick);"
      fi
      echo "end architecture wrap;"
    } > unknown_dut.vhd
    for std in 93c 08; do
      ghdl -a --std="$std" lfsr_divider.vhd unknown_dut.vhd "$here/unknown_tb.vhd"
      ghdl -e --std="$std" unknown_tb
      status=0
      ghdl -r --std="$std" unknown_tb -gratio="${ratios[0]}" -gsel_bits="$sel_bits" -gpre="$pre" -glimit="$limit" \
        > run.log 2>&1 || status=$?
      cat run.log
      [ "$status" -eq 0 ] && grep -q 'PASS unknown_tb' run.log || fail "expected a PASS note (--std=$std)"
    done ;;
  vhdl-synth)
    "$tapdiv_hdl" --lang vhdl "$@" > lfsr_divider.vhd
    grep -q 'pragma translate_off' lfsr_divider.vhd || fail "no simulation-only lines to take out"
    sed '/pragma translate_off/,/pragma translate_on/d' lfsr_divider.vhd > plain.vhd
    for std in 93c 08; do
      vhdl_synth "$std" lfsr_divider.vhd with.txt
      vhdl_synth "$std" plain.vhd without.txt
      cat with.txt
      diff without.txt with.txt || fail "the simulation-only lines change synthesis (--std=$std)"
    done ;;
esac
echo "ok: $check $*"
