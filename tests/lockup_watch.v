// Watches one divider's tick for lockup_sweep_check.sh, from the rising
// edge that ends rst: the first tick that the next three come exactly
// RATIO clocks after each must come within LIMIT clocks, counting the first
// clock after that edge as 1. done rises once that is seen; a fault stops
// the simulation with a FAIL line.
`timescale 1ns / 1ps
`default_nettype none

module lockup_watch #(
  parameter [63:0] RATIO = 64'd10,
  parameter [63:0] LIMIT = 64'd100,
  parameter [8*40:1] NAME = "divider"
) (
  input wire clk,
  input wire rst,
  input wire tick,
  output reg done
);
  reg [63:0] clocks = 64'd0;
  reg [63:0] first = 64'd0;
  reg [63:0] last = 64'd0;
  integer exact = 0;

  initial done = 1'b0;

  // tick read just after the falling edge is the value the next rising
  // edge acts on.
  always @(negedge clk) begin
    #1;
    if (!rst && !done) begin
      clocks = clocks + 64'd1;
      if (tick !== 1'b0 && tick !== 1'b1) begin
        $display("FAIL: %0s: tick is %b in clock %0d", NAME, tick, clocks);
        $fatal(1);
      end
      if (tick) begin
        if (last != 64'd0 && clocks - last == RATIO) begin
          exact = exact + 1;
        end else begin
          exact = 0;
          first = clocks;
        end
        last = clocks;
        if (exact == 3) begin
          if (first > LIMIT) begin
            $display("FAIL: %0s: the first exact tick is in clock %0d, past %0d", NAME, first, LIMIT);
            $fatal(1);
          end
          done = 1'b1;
        end
      end
      if (!done && clocks > LIMIT + 3 * RATIO) begin
        $display("FAIL: %0s: no exact ticks within %0d clocks", NAME, LIMIT);
        $fatal(1);
      end
    end
  end
endmodule

`default_nettype wire
