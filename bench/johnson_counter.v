// A Johnson counter with the divider's ports, the speed reference for
// bench/fpga_table.sh: WIDTH flip flops that shift one place per enabled
// clock with the last stage inverted into the first, so no flip flop sees
// more than one other and the fabric, not the logic, sets its fmax. It
// divides by 2 * WIDTH; tick decodes the state before zero (only the top
// bit set) from two adjacent stages, like any Johnson decode, so that it
// comes in the 2 * WIDTH-th enabled clock after reset, as a divider's does.
`default_nettype none

module johnson_counter #(
  parameter WIDTH = 16
) (
  input  wire clk,
  input  wire rst,  // synchronous, whatever ce is: loads zero
  input  wire ce,
  output wire tick
);

  reg [WIDTH-1:0] state;

  always @(posedge clk) begin
    if (rst)
      state <= {WIDTH{1'b0}};
    else if (ce)
      state <= {state[WIDTH-2:0], ~state[WIDTH-1]};
  end

  assign tick = ce & ~rst & state[WIDTH-1] & ~state[WIDTH-2];

endmodule

`default_nettype wire
