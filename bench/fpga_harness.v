// The top level bench/fpga_table.sh places and routes around each divider:
// rst, ce, sel and tick pass through flip flops, so that every timed path
// starts and ends at a register in the one clock domain and the pins' own
// delays do not count. Chosen with read_verilog -D:
//   DUT=module        the divider (ports clk, rst, ce, [sel,] tick)
//   SEL_BITS=n        give the divider an n-bit sel (omit for one ratio)
//   RATIO_BITS=n      a divider whose ratio is set at run time: an n-bit
//                     ratio and load in, ready and refused out, each
//                     through a flip flop too
//   CE_HIGH           tie ce high (free-running) instead of a register
`default_nettype none

module fpga_harness (
  input  wire clk,
  input  wire rst_pin,
`ifndef CE_HIGH
  input  wire ce_pin,
`endif
`ifdef SEL_BITS
  input  wire [`SEL_BITS-1:0] sel_pin,
`endif
`ifdef RATIO_BITS
  input  wire [`RATIO_BITS-1:0] ratio_pin,
  input  wire load_pin,
  output reg  ready_pin,
  output reg  refused_pin,
`endif
  output reg  tick_pin
);

  reg  rst_q;
  wire tick;

  always @(posedge clk) begin
    rst_q    <= rst_pin;
    tick_pin <= tick;
  end

`ifdef CE_HIGH
  wire ce_q = 1'b1;
`else
  reg ce_q;
  always @(posedge clk) ce_q <= ce_pin;
`endif

`ifdef RATIO_BITS
  reg [`RATIO_BITS-1:0] ratio_q;
  reg load_q;
  wire ready, refused;
  always @(posedge clk) begin
    ratio_q     <= ratio_pin;
    load_q      <= load_pin;
    ready_pin   <= ready;
    refused_pin <= refused;
  end

  `DUT dut (.clk(clk), .rst(rst_q), .ce(ce_q), .ratio(ratio_q), .load(load_q), .tick(tick), .ready(ready),
            .refused(refused));
`elsif SEL_BITS
  reg [`SEL_BITS-1:0] sel_q;
  always @(posedge clk) sel_q <= sel_pin;

  `DUT dut (.clk(clk), .rst(rst_q), .ce(ce_q), .sel(sel_q), .tick(tick));
`else
  `DUT dut (.clk(clk), .rst(rst_q), .ce(ce_q), .tick(tick));
`endif

endmodule

`default_nettype wire
