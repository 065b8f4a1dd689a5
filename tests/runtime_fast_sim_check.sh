#!/usr/bin/env bash
# The run-time fast divider beside the run-time compact one in a real
# simulator: both built by tapdiv-hdl from the same arguments, driven by
# the same random rst, ce, load and ratio (mostly short ratios, so that
# periods end and loads apply, some out of range, some any value of the
# width), their tick, ready and refused compared at every clock. Fails on
# any difference, and when too few ticks or applied loads came to tell.
#   runtime_fast_sim_check.sh iverilog05|iverilog12|verilator|ghdl93|ghdl08 TAPDIV_HDL MAX U|D RATIO
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_check_lib.sh"

sim="$1" tool="$2" largest="$3" dir="$4" ratio="$5"
case "$sim" in
  iverilog05|iverilog12) need iverilog vvp ;;
  verilator) need verilator ;;
  ghdl93|ghdl08) need ghdl ;;
  *) fail "unknown simulator $sim" ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$tool" --runtime "$largest" --name compact_div "$dir" "$ratio" > "$work/compact_div.v"
"$tool" --runtime "$largest" --style fast --name fast_div "$dir" "$ratio" > "$work/fast_div.v"
"$tool" --runtime "$largest" --lang vhdl --name compact_div "$dir" "$ratio" > "$work/compact_div.vhd"
"$tool" --runtime "$largest" --style fast --lang vhdl --name fast_div "$dir" "$ratio" > "$work/fast_div.vhd"
width="$(sed -n 's/^ *input  *wire \[\([0-9]*\):0\] ratio,$/\1/p' "$work/fast_div.v")"
[ -n "$width" ] || fail "no ratio port in the fast module"
width=$((width + 1))
clocks="$("$tool" --runtime "$largest" --lang json "$dir" "$ratio" | sed -n 's/.*"encoding_clocks": \([0-9]*\).*/\1/p')"
# The pace of resets and loads: L, or 1000 clocks where L is shorter, so
# that the reset ratio's periods (up to about a thousand clocks here) end
# between them too.
busy=$((clocks > 1000 ? clocks : 1000))
clocks=$((busy * 100 + 20000))

cat > "$work/pair_tb.v" <<TB
\`timescale 1ns / 1ps
\`default_nettype none
module pair_tb;
  reg clk = 1'b0, rst = 1'b1, ce = 1'b0, load = 1'b0;
  reg [$((width - 1)):0] ratio = 0;
  wire c_tick, c_ready, c_refused, f_tick, f_ready, f_refused;
  integer clock = 0, ticks = 0, applied = 0, draw = 0;
  reg [31:0] x = 32'h2545f491;
  // A xorshift of its own, the same in every simulator.
  task advance;
    begin
      x = x ^ (x << 13);
      x = x ^ (x >> 17);
      x = x ^ (x << 5);
    end
  endtask
  compact_div c (.clk(clk), .rst(rst), .ce(ce), .ratio(ratio), .load(load), .tick(c_tick), .ready(c_ready),
                 .refused(c_refused));
  fast_div f (.clk(clk), .rst(rst), .ce(ce), .ratio(ratio), .load(load), .tick(f_tick), .ready(f_ready),
              .refused(f_refused));
  always #5 clk = ~clk;
  initial begin
    while (clock < $clocks) begin
      @(negedge clk);
      if (clock > 0 && {c_tick, c_ready, c_refused} !== {f_tick, f_ready, f_refused}) begin
        \$display("FAIL: clock %0d: compact tick ready refused %b%b%b, fast %b%b%b", clock, c_tick, c_ready,
                 c_refused, f_tick, f_ready, f_refused);
        \$finish;
      end
      if (c_tick) ticks = ticks + 1;
      if (c_tick && c_ready && !rst) applied = applied + 1;
      advance;
      // Resets and loads at a rate of the encoding's length, so that encodings
      // end, and are also cut short.
      rst = clock == 0 || x % $((busy * 10)) == 0;
      ce = x[2:0] != 0;
      draw = x[6:3];
      advance;
      load = x % $((busy / 2 + 1)) == 0 || (c_tick && x[31:4] % $((busy / 16 + 1)) == 0);
      advance;
      ratio = x;
      advance;
      ratio = (ratio << 32) | x;
      if (draw > 2) ratio = 2 + x % 39;
      if (draw == 0) ratio = ratio & 1;
      clock = clock + 1;
    end
    if (ticks < 1000 || applied < 100) \$display("FAIL: too few ticks (%0d) or applied loads (%0d) to tell", ticks, applied);
    else \$display("PASS: %0d clocks, %0d ticks", clock, ticks);
    \$finish;
  end
endmodule
\`default_nettype wire
TB

cat > "$work/pair_tb.vhd" <<TB
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity pair_tb is
end entity pair_tb;

architecture run of pair_tb is
  signal clk : std_logic := '0';
  signal rst, ce, load : std_logic := '0';
  signal ratio : std_logic_vector($((width - 1)) downto 0) := (others => '0');
  signal c_tick, c_ready, c_refused, f_tick, f_ready, f_refused : std_logic;
  signal done : boolean := false;
begin
  c : entity work.compact_div
    port map (clk => clk, rst => rst, ce => ce, ratio => ratio, load => load, tick => c_tick, ready => c_ready,
              refused => c_refused);
  f : entity work.fast_div
    port map (clk => clk, rst => rst, ce => ce, ratio => ratio, load => load, tick => f_tick, ready => f_ready,
              refused => f_refused);
  clk <= not clk after 5 ns when not done;

  drive : process
    -- A xorshift of its own, the same as the Verilog bench's.
    variable x : unsigned(31 downto 0) := x"2545f491";
    variable value : unsigned(63 downto 0);
    variable draw, clock, ticks, applied : natural := 0;
    procedure advance is
    begin
      x := x xor shift_left(x, 13);
      x := x xor shift_right(x, 17);
      x := x xor shift_left(x, 5);
    end procedure;
  begin
    while clock < $clocks loop
      wait until falling_edge(clk);
      if clock > 0 and (c_tick /= f_tick or c_ready /= f_ready or c_refused /= f_refused) then
        report "FAIL: clock " & integer'image(clock) & ": compact and fast differ" severity failure;
      end if;
      if c_tick = '1' then ticks := ticks + 1; end if;
      if c_tick = '1' and c_ready = '1' and rst = '0' then applied := applied + 1; end if;
      advance;
      if clock = 0 or x mod $((busy * 10)) = 0 then rst <= '1'; else rst <= '0'; end if;
      if x(2 downto 0) /= "000" then ce <= '1'; else ce <= '0'; end if;
      draw := to_integer(x(6 downto 3));
      advance;
      if x mod $((busy / 2 + 1)) = 0 or (c_tick = '1' and shift_right(x, 4) mod $((busy / 16 + 1)) = 0) then
        load <= '1';
      else
        load <= '0';
      end if;
      advance;
      value(63 downto 32) := x;
      advance;
      value(31 downto 0) := x;
      if draw > 2 then value := resize(2 + (x mod 39), 64); end if;
      if draw = 0 then value := value and to_unsigned(1, 64); end if;
      ratio <= std_logic_vector(value($((width - 1)) downto 0));
      clock := clock + 1;
    end loop;
    if ticks < 1000 or applied < 100 then
      report "FAIL: too few ticks (" & integer'image(ticks) & ") or applied loads (" & integer'image(applied) &
             ") to tell" severity failure;
    end if;
    report "PASS: " & integer'image(clock) & " clocks, " & integer'image(ticks) & " ticks";
    done <= true;
    wait;
  end process drive;
end architecture run;
TB

cd "$work"
case "$sim" in
  iverilog05|iverilog12)
    iverilog -g"20${sim#iverilog}" -o pair.vvp -s pair_tb pair_tb.v compact_div.v fast_div.v
    vvp -n pair.vvp > run.log ;;
  verilator)
    verilator --binary --timing -Wno-fatal -Wno-lint -Wno-style --top-module pair_tb pair_tb.v compact_div.v fast_div.v \
      -o pair > build.log 2>&1 || { tail -20 build.log; fail "verilator could not build the pair"; }
    ./obj_dir/pair > run.log || true ;;
  ghdl93|ghdl08)
    std=$([ "$sim" = ghdl93 ] && echo 93c || echo 08)
    ghdl -a --std="$std" compact_div.vhd fast_div.vhd pair_tb.vhd
    ghdl -e --std="$std" pair_tb
    ghdl -r --std="$std" pair_tb > run.log 2>&1 || true ;;
esac
cat run.log
grep -q 'PASS:' run.log || fail "the fast and compact run-time modules differ (or too little was seen)"
