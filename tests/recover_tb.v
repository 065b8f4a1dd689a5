// Upsets a divider's register: deposits values into `state` (and, where
// the design has it, `period_sel`) by hierarchical assignment, then with ce
// high and rst low checks that tick comes within LIMIT clocks and then in
// exactly every N-th clock for two periods, N being the ratio sel picks.
//
// Defines: DUT (module name, default lfsr_divider); SEL_BITS when the
// divider has a sel input; PERIOD_SEL_BITS when it has a period_sel
// register; PIPELINE for a pipelined divider, whose other registers are
// upset too, by `recover_pipeline.vh` (statements that deposit a random
// value, from seed, into each). A pipelined divider may tick early while
// what the upset left in its pipeline drains, so with PIPELINE the check is
// that some tick within LIMIT clocks starts two exact periods.
// With ESCAPE (a number of clocks) the check is instead that the lock-up
// state, all ones, is left within ESCAPE clocks and not seen again in the
// 8 * ESCAPE clocks after; for registers too long to wait for a tick. Parameters: WIDTH (flip flops of state), K and RATIOS (K
// ratios, ratio i in bits 64i+63..64i), TRIALS (0: every state with every
// period_sel value; otherwise that many random ones), START (0: a first
// state of all zeros; 1: the first trial is the all-ones state, the lock-up
// state of a recovering design), LIMIT (clocks allowed to the first tick;
// 0: 2^WIDTH + 2 * the largest ratio).
// Prints one PASS line and exits 0, or a FAIL line and exits 1.
`timescale 1ns / 1ps
`default_nettype none
`ifndef DUT
`define DUT lfsr_divider
`endif

module recover_tb;
  parameter integer WIDTH = 4;
  parameter integer K = 1;
  parameter [64*K-1:0] RATIOS = 64'd10;
  parameter integer TRIALS = 0;
  parameter integer START = 0;
  parameter [63:0] LIMIT = 64'd0;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg ce = 1'b0;
`ifdef SEL_BITS
  reg [`SEL_BITS-1:0] sel = {`SEL_BITS{1'b0}};
`endif
  wire tick;

`ifdef SEL_BITS
  `DUT dut (.clk(clk), .rst(rst), .ce(ce), .sel(sel), .tick(tick));
`else
  `DUT dut (.clk(clk), .rst(rst), .ce(ce), .tick(tick));
`endif

  always #5 clk = ~clk;

`ifdef PERIOD_SEL_BITS
  localparam integer PERIOD_SEL_VALUES = 1 << `PERIOD_SEL_BITS;
`else
  localparam integer PERIOD_SEL_VALUES = 1;
`endif

  reg [63:0] largest;
  reg [63:0] limit;
  reg [63:0] ratio;
  reg [63:0] forced_state;
  reg [63:0] clocks;
  integer forced_period_sel;
  integer choice;
  integer trial;
  integer trials;
  integer period;
  integer seed;
  reg [63:0] elapsed;
  integer exact;

  function [63:0] ratio_at;
    input integer index;
    begin
      ratio_at = RATIOS[64*index +: 64];
    end
  endfunction

  // Clocks up to and including the rising edge that takes the next tick,
  // read just after each falling edge, when tick shows what the next
  // rising edge acts on.
  task clocks_to_tick;
    input [63:0] most;
    output [63:0] count;
    reg ticked;
    begin
      count = 64'd0;
      ticked = 1'b0;
      while (!ticked && count < most) begin
        #1;
        count = count + 64'd1;
        if (tick !== 1'b0 && tick !== 1'b1) begin
          $display("FAIL: tick is %b at %0t", tick, $time);
          $fatal(1);
        end
        ticked = tick;
        @(negedge clk);
      end
      if (!ticked) count = most + 64'd1;
    end
  endtask

  task report_failure;
    input [8*40:1] what;
    begin
      $display("FAIL: %0s: state forced to 'h%0h, period_sel to %0d, sel %0d (ratio %0d): %0d clocks, limit %0d",
               what, forced_state, forced_period_sel, choice, ratio, clocks, limit);
      $fatal(1);
    end
  endtask

  task upset;
    input [63:0] value;
    input integer period_sel_value;
    begin
      @(negedge clk);
      forced_state = value & ((64'd1 << WIDTH) - 64'd1);
      forced_period_sel = period_sel_value;
      dut.state = value[WIDTH-1:0];
`ifdef PERIOD_SEL_BITS
      dut.period_sel = period_sel_value[`PERIOD_SEL_BITS-1:0];
`endif
`ifdef PIPELINE
      `include "recover_pipeline.vh"
`endif
`ifdef SEL_BITS
      sel = choice[`SEL_BITS-1:0];
`endif
`ifdef ESCAPE
      escape;
`elsif PIPELINE
      settle;
`else
      clocks_to_tick(limit, clocks);
      if (clocks > limit) report_failure("no tick within the limit");
      for (period = 1; period <= 2; period = period + 1) begin
        clocks_to_tick(ratio, clocks);
        if (clocks != ratio) report_failure("period after recovery");
      end
`endif
    end
  endtask

  // A tick within the limit, then ticks in exactly every N-th clock for two
  // periods; an early tick starts the count again, if it is within the
  // limit too.
  task settle;
    begin
      clocks_to_tick(limit, clocks);
      if (clocks > limit) report_failure("no tick within the limit");
      elapsed = clocks;
      exact = 0;
      while (exact < 2) begin
        clocks_to_tick(ratio, clocks);
        if (clocks == ratio) begin
          exact = exact + 1;
          elapsed = elapsed + clocks;
        end else begin
          if (clocks > ratio) begin
            elapsed = elapsed + ratio;
            if (elapsed >= limit) report_failure("period after recovery");
            clocks_to_tick(limit - elapsed, clocks);
            if (clocks > limit - elapsed) report_failure("no tick within the limit");
          end
          elapsed = elapsed + clocks;
          if (elapsed > limit) report_failure("period after recovery");
          exact = 0;
        end
      end
    end
  endtask

`ifdef ESCAPE
  // Out of the lock-up state within ESCAPE clocks, and never back in it.
  task escape;
    reg [WIDTH-1:0] ones;
    begin
      ones = {WIDTH{1'b1}};
      clocks = 64'd0;
      while (dut.state === ones && clocks <= `ESCAPE) begin
        @(negedge clk);
        clocks = clocks + 64'd1;
      end
      limit = `ESCAPE;
      if (clocks > `ESCAPE) report_failure("still in the lock-up state");
      repeat (8 * `ESCAPE) begin
        @(negedge clk);
        if (dut.state === ones) report_failure("back in the lock-up state");
        if (^dut.state === 1'bx) report_failure("state unknown");
      end
    end
  endtask
`endif

  initial begin
    largest = 64'd0;
    for (choice = 0; choice < K; choice = choice + 1)
      if (ratio_at(choice) > largest) largest = ratio_at(choice);
    limit = LIMIT != 64'd0 ? LIMIT : (64'd1 << WIDTH) + 64'd2 * largest;
    seed = 1;
    trials = TRIALS != 0 ? TRIALS : (1 << WIDTH) * PERIOD_SEL_VALUES;
    @(negedge clk);
    @(negedge clk);
    rst = 1'b0;
    ce = 1'b1;
    for (trial = 0; trial < trials; trial = trial + 1) begin
`ifdef SEL_BITS
      // Every sel value in turn, those past the last ratio included.
      choice = trial % (1 << `SEL_BITS);
`else
      choice = 0;
`endif
      ratio = ratio_at(choice < K ? choice : 0);
      if (START != 0 && trial == 0)
        upset({64{1'b1}}, 0);
      else if (TRIALS == 0)
        upset(trial / PERIOD_SEL_VALUES, trial % PERIOD_SEL_VALUES);
      else
        upset({$random(seed), $random(seed)}, $random(seed) & (PERIOD_SEL_VALUES - 1));
    end
`ifdef ESCAPE
    $display("PASS recover_tb: %0d upsets of a %0d-bit register left the lock-up state, each within %0d clocks",
             trials, WIDTH, limit);
`else
    $display("PASS recover_tb: %0d upsets of a %0d-bit register recovered, each within %0d clocks", trials, WIDTH,
             limit);
`endif
    $finish;
  end
endmodule

`default_nettype wire
