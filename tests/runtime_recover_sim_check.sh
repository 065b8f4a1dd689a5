#!/usr/bin/env bash
# Upsets of a recovering run-time divider (--runtime with --recover) in a
# real simulator. The bench runs the module built by tapdiv-hdl with random
# rst, ce, load and ratio for a while, then writes random values into every
# register of the module at once (the names read from its declarations; the
# register, and counting up the target, put in the lock-up state one time in
# four) and, with ce high and rst and load low, checks the header's promise:
# within the bound the JSON gives (upset_tick_clocks) a tick with ready high
# starts a train of ticks exactly N clocks apart that lasts to the end of
# the watch, 2^n clocks and four periods past the bound. Then it loads a
# random short ratio R, which must give a tick every R clocks once ready is
# back. "fault" builds the module without --recover, and "mutant SED" edits
# the recovering one with sed -E SED (a part of its recovery taken out):
# some upset must leave either without such a train.
#   runtime_recover_sim_check.sh iverilog05|iverilog12|verilator [fault | mutant SED] TAPDIV_HDL UPSETS
#       [OPTION...] MAX U|D RATIO
# OPTIONs (such as --style fast) go to tapdiv-hdl. Up to 12 stages: the
# watch waits out the longest period the upset register may start.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/tool_check_lib.sh"

sim="$1"
shift
fault=false mutant=""
case "$1" in
  fault) fault=true; shift ;;
  mutant) fault=true mutant="$2"; shift 2 ;;
esac
tool="$1" upsets="$2"
shift 2
options=("${@:1:$#-3}")
largest="${*: -3:1}" dir="${*: -2:1}" ratio="${*: -1:1}"
case "$sim" in
  iverilog05|iverilog12) need iverilog vvp ;;
  verilator) need verilator ;;
  *) fail "unknown simulator $sim" ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

json="$("$tool" --runtime "$largest" --recover "${options[@]}" --lang json "$dir" "$ratio")"
bound="$(sed -n 's/.*"upset_tick_clocks": "\([0-9]*\)".*/\1/p' <<< "$json")"
busy="$(sed -n 's/.*"encoding_clocks": \([0-9]*\).*/\1/p' <<< "$json")"
[ -n "$bound" ] && [ -n "$busy" ] || fail "the JSON gives no upset_tick_clocks or encoding_clocks"
recover=(--recover)
! $fault || [ -n "$mutant" ] || recover=()
"$tool" --runtime "$largest" "${recover[@]}" "${options[@]}" --name upset_dut "$dir" "$ratio" > "$work/upset_dut.v"
if [ -n "$mutant" ]; then
  cp "$work/upset_dut.v" "$work/recovering.v"
  sed -E -i "$mutant" "$work/upset_dut.v"
  ! cmp -s "$work/upset_dut.v" "$work/recovering.v" || fail "the edit $mutant changed nothing"
fi
width="$(sed -n 's/^ *input  *wire \[\([0-9]*\):0\] ratio,$/\1/p' "$work/upset_dut.v")"
[ -n "$width" ] || fail "no ratio port in the module"
width=$((width + 1))
stages="$(sed -n 's/^  reg  \[\([0-9]*\):0\] state;.*/\1/p' "$work/upset_dut.v")"
[ -n "$stages" ] || fail "no state register in the module"
stages=$((stages + 1))
[ "$stages" -le 12 ] || fail "$stages stages are too many to wait for an upset"
longest=$((1 << stages))
shortest_max=$((largest < 40 ? largest : 40))

# Every register, each written with the bench's random bits.
deposits=""
registers=0
while read -r name; do
  deposits+="      advance; dut.$name = x;"$'\n'
  registers=$((registers + 1))
done < <(sed -n 's/^  reg  \(\[[0-9:]*\] \)\{0,1\}\([a-z_0-9]*\);.*/\2/p' "$work/upset_dut.v")
[ "$registers" -gt 3 ] || fail "only $registers registers found in the module"
lockups="      if (x[1:0] == 0) dut.state = {$stages{1'b1}};"$'\n'
if grep -q '^  reg  \[[0-9]*:0\] target;' "$work/upset_dut.v"; then
  lockups+="      if (x[3:2] == 0) dut.target = {$stages{1'b1}};"$'\n'
fi

cat > "$work/upset_tb.v" <<TB
\`timescale 1ns / 1ps
\`default_nettype none
module upset_tb;
  reg clk = 1'b0, rst = 1'b1, ce = 1'b0, load = 1'b0;
  reg [$((width - 1)):0] ratio = 0;
  wire tick, ready, refused;
  reg [63:0] x = 64'h9e3779b97f4a7c15;
  integer upset = 0, clock = 0, last = 0, gap = 0, train = 0, first = 0, ticks = 0, k = 0, wanted = 0;
  integer slowest = 0;
  reg last_ready = 1'b0, failed = 1'b0;
  // A xorshift of its own, the same in every simulator.
  task advance;
    begin
      x = x ^ (x << 13);
      x = x ^ (x >> 7);
      x = x ^ (x << 17);
    end
  endtask
  upset_dut dut (.clk(clk), .rst(rst), .ce(ce), .ratio(ratio), .load(load), .tick(tick), .ready(ready), .refused(refused));
  always #5 clk = ~clk;
  initial begin
    while (upset < $upsets && !failed) begin
      // A reset, then a while of random work: loads, some refused, and
      // encodings cut short.
      @(negedge clk);
      rst = 1'b1;
      load = 1'b0;
      advance;
      for (k = x % $((busy * 3)); k > 0; k = k - 1) begin
        @(negedge clk);
        advance;
        rst = 1'b0;
        ce = x[2:0] != 0;
        load = x[10:3] % $((busy / 2 + 1)) == 0;
        ratio = x[63:32] % 3 == 0 ? x[63:32] : 2 + x[63:32] % $((shortest_max - 1));
      end
      @(negedge clk);
      rst = 1'b0;
      ce = 1'b1;
      load = 1'b0;
$deposits      advance;
$lockups      // The watch: the train of equal gaps that reaches its end, and the
      // first of its ticks with ready high.
      last = -1;
      gap = -1;
      first = -1;
      for (clock = 0; clock < $((bound + longest * 4)); clock = clock + 1) begin
        @(posedge clk);
        #1;
        if (tick) begin
          if (last >= 0 && clock - last != gap) begin
            gap = clock - last;
            first = last_ready ? last : ready ? clock : -1;
          end else if (first < 0 && ready) first = clock;
          last = clock;
          last_ready = ready;
        end
      end
      if (last < 0 || gap < 0 || clock - last > gap || first < 0 || first >= $bound) begin
        \$display("FAIL: upset %0d: no train of ticks with ready high from before clock $bound (last tick %0d, gap %0d, first %0d)",
                 upset, last, gap, first);
        failed = 1'b1;
      end else begin
        if (first > slowest) slowest = first;
        // A short ratio loaded now must give its ticks once ready is back.
        @(negedge clk);
        advance;
        wanted = 2 + x % $((shortest_max - 1));
        ratio = wanted;
        load = 1'b1;
        @(negedge clk);
        load = 1'b0;
        for (k = 0; k < $((busy + 2)) && !ready; k = k + 1) @(negedge clk);
        for (k = 0; k < $((longest + 2)) && !(tick && ready); k = k + 1) @(negedge clk);
        ticks = 0;
        for (k = 0; k < wanted * 3 && (tick && ready) == (k % wanted == 0); k = k + 1) begin
          if (tick) ticks = ticks + 1;
          @(negedge clk);
        end
        if (k < wanted * 3 || ticks != 3) begin
          \$display("FAIL: upset %0d: a load of %0d after it does not give a tick every %0d clocks", upset, wanted, wanted);
          failed = 1'b1;
        end
      end
      upset = upset + 1;
    end
    if (!failed) \$display("PASS: %0d upsets of $registers registers, the slowest train from clock %0d (bound $bound)", upset, slowest);
    \$finish;
  end
endmodule
\`default_nettype wire
TB

cd "$work"
case "$sim" in
  iverilog05|iverilog12)
    iverilog -g"20${sim#iverilog}" -o upset.vvp -s upset_tb upset_tb.v upset_dut.v
    vvp -n upset.vvp > run.log ;;
  verilator)
    verilator --binary --timing -Wno-fatal -Wno-lint -Wno-style --top-module upset_tb upset_tb.v upset_dut.v \
      -o upset > build.log 2>&1 || { tail -20 build.log; fail "verilator could not build the bench"; }
    ./obj_dir/upset > run.log || true ;;
esac
cat run.log
if $fault; then
  what="the module without --recover"
  [ -z "$mutant" ] || what="the module edited by $mutant"
  grep -q '^FAIL:' run.log || fail "$what recovered from every upset"
  echo "PASS: $what fails"
else
  grep -q '^PASS:' run.log || fail "the recovering module missed its bound"
fi
