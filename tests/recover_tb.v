// Upsets a divider's register: deposits values into `state` (and, where
// the design has it, `period_sel`) by hierarchical assignment, then with ce
// high and rst low checks that tick comes within LIMIT clocks and then in
// exactly every N-th clock for two periods, N being the ratio sel picks.
//
// Defines: DUT (module name, default lfsr_divider); SEL_BITS when the
// divider has a sel input; PERIOD_SEL_BITS when it has a period_sel
// register. Parameters: WIDTH (flip flops of state), K and RATIOS (K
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
`ifdef SEL_BITS
      sel = choice[`SEL_BITS-1:0];
`endif
      clocks_to_tick(limit, clocks);
      if (clocks > limit) report_failure("no tick within the limit");
      for (period = 1; period <= 2; period = period + 1) begin
        clocks_to_tick(ratio, clocks);
        if (clocks != ratio) report_failure("period after recovery");
      end
    end
  endtask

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
    $display("PASS recover_tb: %0d upsets of a %0d-bit register recovered, each within %0d clocks", trials, WIDTH,
             limit);
    $finish;
  end
endmodule

`default_nettype wire
