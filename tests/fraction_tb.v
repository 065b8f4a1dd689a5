// A self-checking harness for one fractional divider module, run by
// fraction_tool_check.sh, which writes fraction_params.vh: K ratios, each
// as WHOLES, REMS and DENS (64 bits each, ratio i at bits 64i + 63 to 64i),
// SEL_BITS and, with several ratios, `define HAS_SEL. The reference model
// keeps each run's enabled clocks and ticks on 128 bits: the j-th tick of a
// run of q = I + R/Q comes in enabled clock j*I + ceil(j*R/Q) after the run's
// start, and a run starts at rst or at a period start whose ratio differs
// in value from the period before. Inputs are random (sel past the last
// ratio too); it ends with one PASS line or stops at the first FAIL.
`timescale 1ns / 1ps
`default_nettype none

module fraction_tb;
`include "fraction_params.vh"

  reg clk = 1'b0, rst = 1'b1, ce = 1'b1;
  reg [SEL_BITS_DECLARED-1:0] sel = 0;
  wire tick;

`ifdef HAS_SEL
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), .sel(sel[SEL_BITS_DECLARED-1:0]), .tick(tick));
`else
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), .tick(tick));
`endif

  initial forever #5 clk = ~clk;

  reg [63:0] run_whole, run_rem, run_den;
  reg [127:0] clocks, ticks;
  integer longs, all_ticks;
  reg started = 1'b0;
  reg expected;
  integer cycle, chosen;
  reg [63:0] random = 64'd19;  // xorshift64, one word per draw

  task draw;
    begin
      random = random ^ (random << 13);
      random = random ^ (random >> 7);
      random = random ^ (random << 17);
    end
  endtask

  function [127:0] tick_clock(input [127:0] j, input [63:0] whole, input [63:0] rem, input [63:0] den);
    tick_clock = j * {64'd0, whole} + (j * {64'd0, rem} + {64'd0, den} - 128'd1) / {64'd0, den};
  endfunction

  task start_run(input integer index);
    begin
      run_whole = WHOLES[64 * index +: 64];
      run_rem = REMS[64 * index +: 64];
      run_den = DENS[64 * index +: 64];
      clocks = 0;
      ticks = 0;
    end
  endtask

  initial begin
    all_ticks = 0;
    longs = 0;
    for (cycle = 0; cycle < CLOCKS; cycle = cycle + 1) begin
      @(posedge clk);
      expected = started && ce && !rst && (clocks + 1 == tick_clock(ticks + 1, run_whole, run_rem, run_den));
      if (tick !== expected) begin
        $display("FAIL: clock %0d: tick %b, expected %b (run of %0d + %0d/%0d, tick %0d)", cycle, tick, expected,
                 run_whole, run_rem, run_den, ticks + 1);
        $fatal(1);
      end
      chosen = 0;
      chosen[SEL_BITS_DECLARED-1:0] = sel;
      if (chosen >= K) chosen = 0;
      if (rst) begin
        started = 1'b1;
        start_run(chosen);
      end else if (started && expected) begin
        if (tick_clock(ticks + 1, run_whole, run_rem, run_den) - tick_clock(ticks, run_whole, run_rem, run_den) >
            {64'd0, run_whole})
          longs = longs + 1;
        all_ticks = all_ticks + 1;
        if (WHOLES[64 * chosen +: 64] != run_whole || REMS[64 * chosen +: 64] != run_rem ||
            DENS[64 * chosen +: 64] != run_den)
          start_run(chosen);
        else begin
          ticks = ticks + 1;
          clocks = clocks + 1;
        end
      end else if (ce) begin
        clocks = clocks + 1;
      end
      #1;
      draw;
      rst = random[13:0] == 14'd0;
      ce = random[15:14] != 2'd0;
      if (random[22:16] == 7'd0) sel = random[SEL_BITS_DECLARED+31:32];
    end
    if (all_ticks < 50 || (ANY_FRACTION && longs == 0)) begin
      $display("FAIL: %0d ticks, %0d long periods: too few to tell", all_ticks, longs);
      $fatal(1);
    end
    $display("PASS: %0d ticks, %0d of them ending long periods", all_ticks, longs);
    $finish;
  end
endmodule

`default_nettype wire
