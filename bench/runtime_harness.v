// The top level bench/runtime_speed.sh places and routes around a divider
// whose ratio is loaded at run time: every input and output passes through
// a flip flop, so that every timed path starts and ends at a register in
// the one clock domain and the pins' own delays do not count. Chosen with
// read_verilog -D:
//   DUT=module        the divider (ports clk, rst, ce, ratio, load, tick,
//                     ready, refused)
//   WIDTH=n           ratio's width
//   CE_HIGH           tie ce high (free-running) instead of a register
`default_nettype none

module runtime_harness (
  input  wire clk,
  input  wire rst_pin,
`ifndef CE_HIGH
  input  wire ce_pin,
`endif
  input  wire [`WIDTH-1:0] ratio_pin,
  input  wire load_pin,
  output reg  tick_pin,
  output reg  ready_pin,
  output reg  refused_pin
);

  reg  rst_q, load_q;
  reg  [`WIDTH-1:0] ratio_q;
  wire tick, ready, refused;

  always @(posedge clk) begin
    rst_q       <= rst_pin;
    load_q      <= load_pin;
    ratio_q     <= ratio_pin;
    tick_pin    <= tick;
    ready_pin   <= ready;
    refused_pin <= refused;
  end

`ifdef CE_HIGH
  wire ce_q = 1'b1;
`else
  reg ce_q;
  always @(posedge clk) ce_q <= ce_pin;
`endif

  `DUT dut (.clk(clk), .rst(rst_q), .ce(ce_q), .ratio(ratio_q), .load(load_q), .tick(tick), .ready(ready),
            .refused(refused));

endmodule

`default_nettype wire
