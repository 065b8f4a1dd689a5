#!/usr/bin/env bash
# The lock-up state with a clean pipeline, for every single ratio of a
# range: one recovering fast divider per ratio, written by the built
# tapdiv-hdl, all in one simulation. Each is reset through its test hook
# into the lock-up state (all ones), so that the pipeline holds what reset
# leaves for that state, and its tick is watched (tests/lockup_watch.v or
# .vhd): the first of four ticks exactly N clocks apart must come within
# the header's bound, 2^n + S clocks.
#
# usage: lockup_sweep_check.sh SIMULATOR TAPDIV_HDL U|D FROM TO
#   SIMULATOR: iverilog (Icarus, -g2005) or ghdl (GHDL, --std=08)
# A missing tool skips the test (status 77), or fails it when CI is "true".
set -euo pipefail

simulator="$1" tapdiv_hdl="$(realpath "$2")" direction="$3" from="$4" to="$5"
here="$(dirname "$(realpath "$0")")"

. "$here/tool_check_lib.sh"

case "$simulator" in
  iverilog) need iverilog vvp ;;
  ghdl) need ghdl ;;
  *) fail "unknown simulator $simulator" ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Per ratio: the module, and a line "ratio width start limit" with start
# as binary digits.
: > designs.txt
for ((ratio = from; ratio <= to; ratio++)); do
  report="$("$tapdiv_hdl" --recover --style fast --lang text "$direction" "$ratio")"
  width="$(sed -n 's/^number of flip flops required will be *//p' <<< "$report")"
  settling="$(sed -n 's/.*within 2^[0-9]* + \([0-9]*\) clocks.*/\1/p' <<< "$report")"
  pattern="$(sed -n 's/^the pattern for the *[0-9]*-1 code is *\([0-9a-f]*\).*/\1/p' <<< "$report")"
  [ -n "$width" ] && [ -n "$settling" ] && [ -n "$pattern" ] || fail "no width, bound or pattern for $direction $ratio"
  ones=$(((1 << width) - 1))
  # Reset with the hook loads the normal start XOR start_state: zero
  # counting up, the pattern counting down.
  start=$ones
  case "$direction" in D | d) start=$((ones ^ 16#$pattern)) ;; esac
  bits=""
  for ((i = width - 1; i >= 0; i--)); do bits+=$(((start >> i) & 1)); done
  echo "$ratio $width $bits $(((1 << width) + settling))" >> designs.txt
  case "$simulator" in
    iverilog) "$tapdiv_hdl" --recover --style fast --name "div_$ratio" "$direction" "$ratio" >> designs.v ;;
    ghdl) "$tapdiv_hdl" --recover --style fast --lang vhdl --name "div_$ratio" "$direction" "$ratio" >> designs.vhd ;;
  esac
done
count=$((to - from + 1))

case "$simulator" in
  iverilog)
    {
      echo '`timescale 1ns / 1ps'
      echo 'module lockup_sweep;'
      echo '  reg clk = 1'"'"'b0;'
      echo '  reg rst = 1'"'"'b1;'
      echo "  wire [$((count - 1)):0] ticks, done;"
      echo '  always #5 clk = ~clk;'
      echo '  initial begin'
      echo '    @(negedge clk);'
      echo '    rst = 1'"'"'b0;'
      echo '  end'
      echo "  always @(negedge clk) if (&done) begin"
      echo "    \$display(\"PASS lockup_sweep: $count dividers left the lock-up state within their bound\");"
      echo '    $finish;'
      echo '  end'
      i=0
      while read -r ratio width bits limit; do
        echo "  div_$ratio #(.START_OVERRIDE(1'b1), .START_STATE($width'b$bits))"
        echo "    dut_$ratio (.clk(clk), .rst(rst), .ce(1'b1), .tick(ticks[$i]));"
        echo "  lockup_watch #(.RATIO($ratio), .LIMIT($limit), .NAME(\"$direction $ratio\"))"
        echo "    watch_$ratio (.clk(clk), .rst(rst), .tick(ticks[$i]), .done(done[$i]));"
        i=$((i + 1))
      done < designs.txt
      echo 'endmodule'
    } > lockup_sweep.v
    iverilog -g2005 -o sim designs.v "$here/lockup_watch.v" lockup_sweep.v
    status=0
    vvp -n sim > run.log 2>&1 || status=$?
    ;;
  ghdl)
    {
      vhdl_watch_head lockup_sweep "$count" 0 "$count dividers left the lock-up state within their bound" |
        sed "s/^begin\$/  signal rst : std_logic := '1';\nbegin\n  rst <= '0' after 6 ns;/"
      i=0
      while read -r ratio width bits limit; do
        echo "  dut_$ratio : entity work.div_$ratio"
        echo "    generic map (start_override => true, start_state => \"$bits\")"
        echo "    port map (clk => clk, rst => rst, ce => '1', tick => ticks($i));"
        echo "  watch_$ratio : entity work.lockup_watch"
        echo "    generic map (ratio => $ratio, limit => $limit, name => \"$direction $ratio\")"
        echo "    port map (clk => clk, rst => rst, tick => ticks($i), done => done($i));"
        i=$((i + 1))
      done < designs.txt
      echo 'end architecture watched;'
    } > lockup_sweep.vhd
    ghdl -a --std=08 designs.vhd "$here/lockup_watch.vhd" lockup_sweep.vhd
    ghdl -e --std=08 lockup_sweep
    status=0
    ghdl -r --std=08 lockup_sweep > run.log 2>&1 || status=$?
    ;;
esac
tail -n 5 run.log
[ "$status" -eq 0 ] && grep -q 'PASS lockup_sweep' run.log || fail "the sweep failed ($simulator $direction $from to $to)"
echo "ok: $simulator $direction $from to $to"
