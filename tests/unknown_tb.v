// Unknown values in a divider's simulation, as a designer meets them, for
// hdl_unknown_check.sh (whose VHDL twin is unknown_tb.vhd):
//   - no reset yet: tick is X in every enabled clock for PRE clocks, 0 with
//     ce low or rst high;
//   - after a reset with sel 0: tick is 0 or 1, and high every RATIO-th
//     clock, while sel is unknown at every edge that does not sample it;
//   - a reset with sel unknown: tick shows X within LIMIT clocks.
// SEL_BITS is the width of sel (0: the module has none). Prints one PASS
// line, or stops at the first fault with a FAIL line.
`timescale 1ns / 1ps
`default_nettype none

module unknown_tb;
  parameter integer RATIO = 10;
  parameter integer SEL_BITS = 0;
  parameter integer PRE = 64;
  parameter integer LIMIT = 64;
  localparam integer W = SEL_BITS > 0 ? SEL_BITS : 1;

  reg clk = 1'b0;
  reg rst = 1'b0;
  reg ce = 1'b1;
  reg [W-1:0] sel = {W{1'bx}};
  wire tick;
  integer clocks, since, ticks;
  reg seen;

  lfsr_divider dut (
    .clk(clk),
    .rst(rst),
    .ce(ce),
`ifdef SEL_PORT
    .sel(sel[SEL_BITS-1:0]),
`endif
    .tick(tick)
  );

  always #5 clk = ~clk;

  // Inputs change at the falling edge; tick is read 1 ns later.
  task settle;
    begin
      @(negedge clk);
      #1;
    end
  endtask

  task fail;
    input [8*64:1] what;
    begin
      $display("FAIL: %0s (tick %b)", what, tick);
      $fatal(1);
    end
  endtask

  initial begin
    #1;
    for (clocks = 0; clocks < PRE; clocks = clocks + 1) begin
      if (tick !== 1'bx) fail("tick is not X before the first reset");
      settle;
    end
    ce = 1'b0;
    #1;
    if (tick !== 1'b0) fail("tick is not 0 with ce low");
    ce = 1'b1;
    rst = 1'b1;
    #1;
    if (tick !== 1'b0) fail("tick is not 0 with rst high");
    sel = {W{1'b0}};
    settle;
    rst = 1'b0;
    #1;
    // sel is unknown but at the edges that take a tick.
    since = 0;
    ticks = 0;
    for (clocks = 0; clocks < 3 * RATIO; clocks = clocks + 1) begin
      if (tick !== 1'b0 && tick !== 1'b1) fail("tick is unknown after a reset");
      since = since + 1;
      if (tick === 1'b1) begin
        if (since != RATIO) fail("the period is not RATIO clocks");
        since = 0;
        ticks = ticks + 1;
      end
      sel = tick === 1'b1 ? {W{1'b0}} : {W{1'bx}};
      settle;
    end
    if (ticks != 3) fail("three ticks are not seen");
    if (SEL_BITS > 0) begin
      rst = 1'b1;
      sel = {W{1'bx}};
      settle;
      rst = 1'b0;
      #1;
      seen = 1'b0;
      for (clocks = 0; clocks < LIMIT && !seen; clocks = clocks + 1) begin
        seen = tick === 1'bx;
        settle;
      end
      if (!seen) fail("tick is never X after a reset with sel unknown");
    end
    $display("PASS unknown_tb: X before reset for %0d clocks, none after it, X from an unknown sel", PRE);
    $finish;
  end
endmodule

`default_nettype wire
