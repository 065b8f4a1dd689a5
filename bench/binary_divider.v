// The plain binary counter that an LFSR divider replaces, for comparing
// cells and speed in Yosys and nextpnr: the divider's ports (clk, rst, ce,
// tick) and its tick (ce AND NOT rst AND at the last count), one ratio.
`default_nettype none

module binary_divider #(
  parameter WIDTH = 4,
  parameter [WIDTH-1:0] LAST = 9  // ratio - 1
) (
  input  wire clk,
  input  wire rst,
  input  wire ce,
  output wire tick
);

  reg [WIDTH-1:0] count;
  wire at_end = (count == LAST);

  always @(posedge clk) begin
    if (rst)
      count <= {WIDTH{1'b0}};
    else if (ce)
      count <= at_end ? {WIDTH{1'b0}} : count + 1'b1;
  end

  assign tick = ce & ~rst & at_end;

endmodule

`default_nettype wire
