#!/usr/bin/env bash
# Runs the compact and the fast divider of one design side by side in one
# simulation and compares tick in every clock after the first reset.
#
# usage: fast_lockstep_check.sh SIMULATOR TAPDIV_HDL U|D RATIO... [-- U|D RATIO...]
#   iverilog   Icarus Verilog as Verilog-2005 and as SystemVerilog
#   verilator  Verilator --binary --timing
#   ghdl93, ghdl08  GHDL as VHDL-93 and VHDL-2008
# One stimulus drives every pair: ce high in about 7 clocks of 8, rst in
# about 1 of 256 and sel changing at random moments, to values past the
# last ratio too. Besides the pair with the normal start, eight pairs start
# with START_OVERRIDE at the state 0 to 7 enabled clocks before the end of
# ratio 0's period (whenever a reset finds sel on ratio 0, as the first
# does), so that the ends the pipeline's history has to carry after reset
# come up whatever the ratios are. Pass: one PASS line, status
# 0; a mismatch, or too few ticks to tell the styles apart, fails. With a
# second design after --, the fast modules are made for it instead, and the
# run must fail on a mismatch: the check catches a fast divider that is
# wrong. A missing tool skips the test (status 77), or fails it when CI is
# "true".
set -euo pipefail

simulator="$1" tapdiv_hdl="$(realpath "$2")"
shift 2
design=() other=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do design+=("$1"); shift; done
[ $# -gt 0 ] && shift
other=("$@")
fast_design=("${design[@]}")
[ ${#other[@]} -eq 0 ] || fast_design=("${other[@]}")


. "$(dirname "$(realpath "$0")")/tool_check_lib.sh"

readonly clocks=15000 least_ticks=100 starts=8

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

report="$("$tapdiv_hdl" --lang text "${design[@]}")"
n="$(sed -n 's/^number of flip flops required will be *//p' <<< "$report")"
read -r xors inverts < <(sed -n 's/^xors = \([0-9a-f]*\) *inverts = \([0-9a-f]*\) .*/\1 \2/p' <<< "$report")
first_pattern="$(sed -n 's/^the pattern for the .* code is *\([0-9a-f]*\)$/\1/p' <<< "$report" | head -1)"
k=$((${#design[@]} - 1))
sel_bits=0
while [ $((1 << sel_bits)) -lt "$k" ]; do sel_bits=$((sel_bits + 1)); done
# The hook makes reset load the normal start XOR START_STATE: zero counting
# up; counting down the pattern of sel, so with sel on ratio 0 START_STATE
# is ratio 0's pattern XOR the state wanted.
end0="$first_pattern" start0=0
case "${design[0]}" in [Dd]*) end0=0 start0="$first_pattern" ;; esac
[ -n "$n" ] && [ -n "$xors" ] && [ -n "$first_pattern" ] || fail "cannot read the design report"

"$tapdiv_hdl" --name ls_compact "${design[@]}" > ls_compact.v
"$tapdiv_hdl" --name ls_fast --style fast "${fast_design[@]}" > ls_fast.v
"$tapdiv_hdl" --lang vhdl --name ls_compact "${design[@]}" > ls_compact.vhd
"$tapdiv_hdl" --lang vhdl --name ls_fast --style fast "${fast_design[@]}" > ls_fast.vhd

verilog_bench() {
  local sel_decl="" sel_port=""
  if [ "$sel_bits" -gt 0 ]; then
    sel_decl="reg [$((sel_bits - 1)):0] sel = 0;"
    sel_port=".sel(sel),"
  fi
  cat > lockstep_tb.v <<EOF
\`timescale 1ns / 1ps
\`default_nettype none
module lockstep_tb;
  localparam [$((n - 1)):0] XORS = $n'h$xors;
  localparam [$((n - 1)):0] INVERTS = $n'h$inverts;
  localparam [$((n - 1)):0] END0 = $n'h$end0;
  localparam [$((n - 1)):0] START0 = $n'h$start0;

  // The state the given number of enabled clocks before s.
  function [$((n - 1)):0] earlier;
    input [$((n - 1)):0] s;
    input integer clocks;
    integer c;
    reg top;
    begin
      earlier = s;
      for (c = 0; c < clocks; c = c + 1) begin
        top = earlier[0] ^ (^INVERTS) ^ (^({1'b0, earlier[$((n - 1)):1]} & XORS));
        earlier = {top, earlier[$((n - 1)):1]};
      end
    end
  endfunction

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg ce = 1'b1;
  $sel_decl
  wire tick_compact, tick_fast;
  wire [$((starts - 1)):0] ticks_compact, ticks_fast;

  ls_compact compact (.clk(clk), .rst(rst), .ce(ce), $sel_port .tick(tick_compact));
  ls_fast fast (.clk(clk), .rst(rst), .ce(ce), $sel_port .tick(tick_fast));

  genvar j;
  generate
    for (j = 0; j < $starts; j = j + 1) begin : near_end
      ls_compact #(.START_OVERRIDE(1'b1), .START_STATE(earlier(END0, j) ^ START0))
        compact (.clk(clk), .rst(rst), .ce(ce), $sel_port .tick(ticks_compact[j]));
      ls_fast #(.START_OVERRIDE(1'b1), .START_STATE(earlier(END0, j) ^ START0))
        fast (.clk(clk), .rst(rst), .ce(ce), $sel_port .tick(ticks_fast[j]));
    end
  endgenerate

  always #5 clk = ~clk;

  reg [31:0] random_bits;
  integer clock;
  integer ticks;
  integer pair;
  initial begin
    random_bits = 32'h2545f491;
    ticks = 0;
    for (clock = 0; clock < $clocks; clock = clock + 1) begin
      @(negedge clk);
      random_bits = random_bits ^ (random_bits << 13);
      random_bits = random_bits ^ (random_bits >> 17);
      random_bits = random_bits ^ (random_bits << 5);
      ce = (random_bits[2:0] != 3'd0);
      rst = (clock < 2) || (random_bits[15:8] == 8'd0);
EOF
  [ "$sel_bits" -gt 0 ] && echo "      if (random_bits[20:16] == 5'd0) sel = random_bits[$((23 + sel_bits)):24];" >> lockstep_tb.v
  cat >> lockstep_tb.v <<EOF
      #1;
      if (clock >= 2) begin
        if (tick_fast !== tick_compact || ticks_fast !== ticks_compact) begin
          \$display("FAIL: clock %0d: tick fast %b compact %b, near the end fast %b compact %b",
                   clock, tick_fast, tick_compact, ticks_fast, ticks_compact);
          \$fatal(1);
        end
        if (tick_compact) ticks = ticks + 1;
        for (pair = 0; pair < $starts; pair = pair + 1)
          if (ticks_compact[pair]) ticks = ticks + 1;
      end
    end
    if (ticks < $least_ticks) begin
      \$display("FAIL: only %0d ticks in $clocks clocks: too few to compare the styles", ticks);
      \$fatal(1);
    end
    \$display("PASS lockstep_tb: tick equal in $clocks clocks, %0d ticks, $((starts + 1)) pairs", ticks);
    \$finish;
  end
endmodule
\`default_nettype wire
EOF
}

# The hex value as exactly n binary digits, most significant first.
bits() {
  local value=$((16#$1)) out="" bit
  for ((bit = n - 1; bit >= 0; bit--)); do out+=$(((value >> bit) & 1)); done
  echo "$out"
}

vhdl_bench() {
  local sel_decl="" sel_port="" sel_change=""
  if [ "$sel_bits" -gt 0 ]; then
    sel_decl="  signal sel : std_logic_vector($((sel_bits - 1)) downto 0) := (others => '0');"
    sel_port="sel => sel,"
    sel_change="      if random_bits(20 downto 16) = \"00000\" then
        sel <= random_bits($((23 + sel_bits)) downto 24);
      end if;"
  fi
  cat > lockstep_tb.vhd <<EOF
library ieee;
use ieee.std_logic_1164.all;

entity lockstep_tb is
end entity lockstep_tb;

architecture bench of lockstep_tb is
  subtype word is std_logic_vector($((n - 1)) downto 0);
  constant xors    : word := "$(bits "$xors")";
  constant inverts : word := "$(bits "$inverts")";
  constant end0    : word := "$(bits "$end0")";
  constant start0  : word := "$(bits "$start0")";

  function parity(v : std_logic_vector) return std_logic is
    variable p : std_logic := '0';
  begin
    for i in v'range loop
      p := p xor v(i);
    end loop;
    return p;
  end function parity;

  -- The state the given number of enabled clocks before s.
  function earlier(s : word; clocks : natural) return word is
    variable v : word := s;
    variable top : std_logic;
  begin
    for c in 1 to clocks loop
      top := v(0) xor parity(inverts) xor parity(('0' & v($((n - 1)) downto 1)) and xors);
      v := top & v($((n - 1)) downto 1);
    end loop;
    return v;
  end function earlier;

  signal clk : std_logic := '0';
  signal rst : std_logic := '1';
  signal ce  : std_logic := '1';
$sel_decl
  signal tick_compact, tick_fast : std_logic;
  signal ticks_compact, ticks_fast : std_logic_vector($((starts - 1)) downto 0);
  signal done : boolean := false;
begin
  compact : entity work.ls_compact port map (clk => clk, rst => rst, ce => ce, $sel_port tick => tick_compact);
  fast : entity work.ls_fast port map (clk => clk, rst => rst, ce => ce, $sel_port tick => tick_fast);

  near_end : for j in 0 to $((starts - 1)) generate
    compact : entity work.ls_compact
      generic map (start_override => true, start_state => earlier(end0, j) xor start0)
      port map (clk => clk, rst => rst, ce => ce, $sel_port tick => ticks_compact(j));
    fast : entity work.ls_fast
      generic map (start_override => true, start_state => earlier(end0, j) xor start0)
      port map (clk => clk, rst => rst, ce => ce, $sel_port tick => ticks_fast(j));
  end generate near_end;

  clk <= not clk after 5 ns when not done else clk;

  process
    variable random_bits : std_logic_vector(31 downto 0) := x"2545f491";
    variable ticks : natural := 0;
  begin
    for clock in 0 to $((clocks - 1)) loop
      wait until falling_edge(clk);
      random_bits := random_bits xor (random_bits(18 downto 0) & "0000000000000");
      random_bits := random_bits xor ("00000000000000000" & random_bits(31 downto 17));
      random_bits := random_bits xor (random_bits(26 downto 0) & "00000");
      if random_bits(2 downto 0) = "000" then ce <= '0'; else ce <= '1'; end if;
      if clock < 2 or random_bits(15 downto 8) = "00000000" then rst <= '1'; else rst <= '0'; end if;
$sel_change
      wait for 1 ns;
      if clock >= 2 then
        assert tick_fast = tick_compact and ticks_fast = ticks_compact
          report "FAIL: clock " & integer'image(clock) & ": tick differs between the styles"
          severity failure;
        if tick_compact = '1' then
          ticks := ticks + 1;
        end if;
        for pair in ticks_compact'range loop
          if ticks_compact(pair) = '1' then
            ticks := ticks + 1;
          end if;
        end loop;
      end if;
    end loop;
    assert ticks >= $least_ticks
      report "FAIL: only " & integer'image(ticks) & " ticks in $clocks clocks: too few to compare the styles"
      severity failure;
    report "PASS lockstep_tb: tick equal in $clocks clocks, " & integer'image(ticks) & " ticks, $((starts + 1)) pairs"
      severity note;
    done <= true;
    wait;
  end process;
end architecture bench;
EOF
}

# A run that passes prints exactly one PASS line and exits 0; with a fast
# design for other ratios it must instead fail on a mismatch.
expect_pass() {
  [ ${#other[@]} -eq 0 ] || { expect_mismatch "$@"; return; }
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -eq 0 ] || fail "simulation exited with status $status"
  [ "$(grep -c 'PASS lockstep_tb' run.log)" -eq 1 ] || fail "expected exactly one PASS line"
  if grep -q 'FAIL' run.log; then fail "the simulation reported a failure"; fi
}

expect_mismatch() {
  local status=0
  "$@" > run.log 2>&1 || status=$?
  cat run.log
  [ "$status" -ne 0 ] || fail "the check passed a fast divider made for other ratios"
  grep -q 'FAIL: clock' run.log || fail "no FAIL line naming the clock of the mismatch"
}

iverilog_run() {
  iverilog "-g$1" -Wall -o sim ls_compact.v ls_fast.v lockstep_tb.v
  vvp -n sim
}

verilator_run() {
  verilator --binary --timing -Wno-fatal -Wno-lint -Wno-style --top-module lockstep_tb -o sim \
    ls_compact.v ls_fast.v lockstep_tb.v > build.log 2>&1 || { cat build.log; return 1; }
  obj_dir/sim
}

ghdl_run() {
  ghdl -a --std="$1" ls_compact.vhd ls_fast.vhd lockstep_tb.vhd
  ghdl -e --std="$1" lockstep_tb
  ghdl -r --std="$1" lockstep_tb
}

case "$simulator" in
  iverilog)
    need iverilog vvp
    verilog_bench
    expect_pass iverilog_run 2005
    expect_pass iverilog_run 2012 ;;
  verilator)
    need verilator
    verilog_bench
    expect_pass verilator_run ;;
  ghdl93 | ghdl08)
    need ghdl
    vhdl_bench
    expect_pass ghdl_run "${simulator#ghdl}" ;;
  *)
    fail "unknown simulator $simulator" ;;
esac
echo "ok: lockstep $simulator ${design[*]}"
