`timescale 1ns / 1ps
// A behavioural divider with a ratio set at run time, for testing the
// run-time testbench template (tests/runtime_templates_check.sh) before and
// apart from the generated modules: a binary count of the enabled clocks
// left in the period, and an "encoding" that takes a value-dependent 1 to L
// clocks. MUTANT picks a fault the testbench must find:
//   1  the period under way is cut short when an encoding ends
//   2  ready stays low for L + 1 clocks after some values
//   3  a value taken while encoding restarts it but is not kept: the
//      first value wins
//   4  values out of range (1, and above MAX) are taken
//   5  rst keeps a pending load
//   6  a tick applies the value being encoded, before ready rises
//   7  built for MAX - 1
//   8  built for RATIO + 1
//   9  refused stays 1 after a value is taken
// LEAD, not 0, is the test hook: rst makes the period end LEAD enabled
// clocks on.
`default_nettype none

module runtime_dut #(
    parameter integer W = 8,
    parameter [63:0] MAX = 64'd200,
    parameter [63:0] RATIO = 64'd5,
    parameter [63:0] L = 64'd40,
    parameter [63:0] LEAD = 64'd0,
    parameter integer MUTANT = 0
) (
    input wire clk,
    input wire rst,
    input wire ce,
    input wire [W-1:0] ratio,
    input wire load,
    output wire tick,
    output wire ready,
    output reg refused = 1'b0
);
  reg [63:0] count = 64'd0;  // enabled clocks left in the period, its tick's included
  reg [63:0] applied = 64'd0;  // the ratio a tick starts while encoding
  reg [63:0] pending = 64'd0;  // the last value taken
  reg [63:0] busy = 64'd0;  // clocks of encoding left

  reg [63:0] value;
  always @* begin
    value = 64'd0;
    value[W-1:0] = ratio;
  end

  wire [63:0] top = MUTANT == 7 ? MAX - 64'd1 : MAX;
  wire [63:0] start = MUTANT == 8 ? RATIO + 64'd1 : RATIO;
  wire valid = MUTANT == 4 ? value >= 64'd1 : value >= 64'd2 && value <= top;
  wire [63:0] hash = value ^ (value >> 3);
  wire [63:0] delay = MUTANT == 2 && value[1:0] == 2'b11 ? L + 64'd1 : 64'd1 + hash % L;

  assign ready = busy == 64'd0;
  assign tick = !rst && ce && count == 64'd1;

  always @(posedge clk)
    if (rst) begin
      count <= LEAD != 64'd0 ? LEAD : start;
      applied <= start;
      refused <= 1'b0;
      if (MUTANT != 5) begin
        pending <= start;
        busy <= 64'd0;
      end
    end else begin
      if (ce) begin
        if (count != 64'd1) count <= count - 64'd1;
        else if (ready || MUTANT == 6) begin
          count <= pending;
          applied <= pending;
        end else count <= applied;
      end
      if (busy != 64'd0) begin
        busy <= busy - 64'd1;
        if (MUTANT == 1 && busy == 64'd1 && count > pending) count <= pending;
      end
      if (load && !valid) refused <= 1'b1;
      if (load && valid && MUTANT != 9) refused <= 1'b0;
      if (load && valid) begin
        if (!(MUTANT == 3 && busy != 64'd0)) pending <= value;
        busy <= delay;
      end
    end
endmodule

`default_nettype wire
