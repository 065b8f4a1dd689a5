// One clock of a divider from every value of all its registers at once, for
// hdl_recover_check.sh's "graph" check: with ce high and rst low, for each
// sel value, deposits each value of the registers by hierarchical
// assignment (recover_step.vh, written by the script from the module's reg
// declarations, packs them into one word of BITS bits), and writes the
// value, the tick it shows and the value one rising edge later to
// STEP_FILE, one line each, after a line "sel S". recover_graph.py follows
// these steps from every value to its recovery.
`timescale 1ns / 1ps
`default_nettype none

module recover_step_tb;
  parameter integer BITS = 8;
  parameter integer SEL_VALUES = 1;

  reg clk = 1'b0;
  reg rst = 1'b0;
  reg ce = 1'b1;
  wire tick;
`ifdef SEL_BITS
  reg [`SEL_BITS-1:0] sel = {`SEL_BITS{1'b0}};
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), .sel(sel), .tick(tick));
`else
  lfsr_divider dut (.clk(clk), .rst(rst), .ce(ce), .tick(tick));
`endif

  always #5 clk = ~clk;

  reg [BITS-1:0] value;
  reg [BITS-1:0] after;
  reg seen;
  integer file;
  integer choice;
  reg [BITS:0] count;

  initial begin
    file = $fopen(`STEP_FILE, "w");
    for (choice = 0; choice < SEL_VALUES; choice = choice + 1) begin
`ifdef SEL_BITS
      sel = choice[`SEL_BITS-1:0];
`endif
      $fwrite(file, "sel %0d\n", choice);
      for (count = 0; count < (1 << BITS); count = count + 1) begin
        @(negedge clk);
        value = count[BITS-1:0];
        `include "recover_step_put.vh"
        #1;
        seen = tick;
        if (tick !== 1'b0 && tick !== 1'b1) begin
          $display("FAIL: tick is %b from 'h%0h", tick, value);
          $fatal(1);
        end
        @(posedge clk);
        #1;
        `include "recover_step_get.vh"
        $fwrite(file, "%0d %0d %0d\n", value, seen, after);
      end
    end
    $fclose(file);
    $display("PASS recover_step_tb: %0d values of %0d bits, %0d sel values", 1 << BITS, BITS, SEL_VALUES);
    $finish;
  end
endmodule

`default_nettype wire
