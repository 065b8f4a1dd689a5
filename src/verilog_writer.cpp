// Verilog-2001 output: the divider module and its testbench.
#include "verilog_writer.hpp"

namespace tapdiv::hdl {
namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

std::string literal(std::uint64_t value, unsigned bits) {
  return number(bits) + "'h" + hex(value, (bits + 3) / 4);
}

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string range(unsigned bits) {
  std::string out;
  if (bits > 1) out.append("[").append(number(bits - 1)).append(":0] ");
  return out;
}

std::string ports(const hdl_design& d) {
  const unsigned w = select_width(d.design.ratios.size());
  std::string out = "module " + d.name + " (\n";
  out += "  input  wire clk,\n";
  out += "  input  wire rst,\n";
  out += "  input  wire ce,\n";
  if (w > 0) out += "  input  wire " + range(w) + "sel,\n";
  out += "  output wire tick\n";
  out += ");\n";
  return out;
}

// sel values beyond the last ratio fall to the default, which is ratio 0.
std::string pattern_choice(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::vector<std::uint64_t>& patterns = d.design.patterns;
  if (patterns.size() == 1) return "  wire [" + number(n - 1) + ":0] selected = " + literal(patterns[0], n) + ";\n";
  const unsigned w = select_width(patterns.size());
  std::string out = "  reg  [" + number(n - 1) + ":0] selected;\n\n";
  out += "  always @* begin\n";
  out += "    case (sel)\n";
  for (std::size_t i = 0; i < patterns.size(); ++i)
    out += "      " + number(w) + "'d" + number(i) + ": selected = " + literal(patterns[i], n) + ";\n";
  out += "      default: selected = " + literal(patterns[0], n) + ";\n";
  out += "    endcase\n";
  out += "  end\n";
  return out;
}

std::string body(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const bool up = d.design.mode == counting_mode::up;
  const std::string zero = literal(0, n);
  const std::string start = up ? zero : "selected";
  std::string out;
  out += "  localparam [" + number(n - 1) + ":0] XORS    = " + literal(d.design.config.xors, n) + ";\n";
  out += "  localparam [" + number(n - 1) + ":0] INVERTS = " + literal(d.design.config.inverts, n) + ";\n\n";
  out += "  reg  [" + number(n - 1) + ":0] state;\n";
  out += pattern_choice(d);
  out += "\n  wire feedback = (^(state & XORS)) ^ (^INVERTS);\n";
  out += "  wire at_end = (state == " + (up ? std::string("selected") : zero) + ");\n\n";
  out += "  always @(posedge clk) begin\n";
  out += "    if (rst)\n";
  out += "      state <= " + start + ";\n";
  out += "    else if (ce)\n";
  out += "      state <= at_end ? " + start + " : {state[" + number(n - 2) + ":0], feedback};\n";
  out += "  end\n\n";
  out += "  assign tick = ce & at_end;\n\n";
  return out;
}

std::string check_task(const hdl_design& d) {
  const bool several = d.design.ratios.size() > 1;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out;
  out += "  // Resets with the ratio selected, then counts enabled clocks between\n";
  out += "  // ticks. Inputs change and outputs are read at the falling edge, so the\n";
  out += "  // values read are the ones the next rising edge acts on.\n";
  out += "  task check_ratio;\n";
  out += "    input integer index;\n";
  out += "    input [63:0] ratio;\n";
  out += "    input integer periods;\n";
  out += "    reg [63:0] count;\n";
  out += "    integer seen;\n";
  out += "    begin\n";
  out += "      if (ratio > max_period) begin\n";
  out += "        $display(\"NOT CHECKED: ratio %0d is above max_period=%0d\", ratio, max_period);\n";
  out += "        skipped = skipped + 1;\n";
  out += "      end else begin\n";
  out += "        @(negedge clk);\n";
  if (several) out += "        sel = index[" + number(w - 1) + ":0];\n";
  out += "        rst = 1'b1;\n";
  out += "        next_ce;\n";
  out += "        @(negedge clk);\n";
  out += "        next_ce;\n";
  out += "        @(negedge clk);\n";
  out += "        rst = 1'b0;\n";
  out += "        count = 64'd0;\n";
  out += "        seen = 0;\n";
  out += "        while (seen < periods) begin\n";
  out += "          next_ce;\n";
  out += "          #1;\n";
  out += "          if (tick && !ce) begin\n";
  out += "            $display(\"FAIL: ratio %0d: tick high while ce is low at %0t\", ratio, $time);\n";
  out += "            $fatal(1);\n";
  out += "          end\n";
  out += "          if (ce) count = count + 64'd1;\n";
  out += "          if (tick) begin\n";
  out += "            if (count != ratio) begin\n";
  out += "              $display(\"FAIL: ratio %0d: tick after %0d enabled clocks in period %0d at %0t\",\n";
  out += "                       ratio, count, seen + 1, $time);\n";
  out += "              $fatal(1);\n";
  out += "            end\n";
  out += "            count = 64'd0;\n";
  out += "            seen = seen + 1;\n";
  out += "          end else if (ce && count == ratio) begin\n";
  out += "            $display(\"FAIL: ratio %0d: no tick in enabled clock %0d of period %0d at %0t\",\n";
  out += "                     ratio, count, seen + 1, $time);\n";
  out += "            $fatal(1);\n";
  out += "          end\n";
  out += "          @(negedge clk);\n";
  out += "        end\n";
  out += "      end\n";
  out += "    end\n";
  out += "  endtask\n\n";
  return out;
}

std::string bench_declarations(const hdl_design& d) {
  const unsigned w = select_width(d.design.ratios.size());
  std::string out;
  out += "  reg clk = 1'b0;\n";
  out += "  reg rst = 1'b1;\n";
  out += "  reg ce = 1'b0;\n";
  if (w > 0) out += "  reg " + range(w) + "sel = " + literal(0, w) + ";\n";
  out += "  wire tick;\n";
  out += "  reg [15:0] ce_lfsr = 16'hace1;\n";
  out += "  reg [63:0] max_period;\n";
  out += "  integer skipped;\n\n";
  out += "  " + d.name + " dut (.clk(clk), .rst(rst), .ce(ce), " + (w > 0 ? ".sel(sel), " : "") + ".tick(tick));\n\n";
  out += "  always #5 clk = ~clk;\n\n";
  out += "  // A 16-bit Galois LFSR; ce is low when its two low bits are both zero,\n";
  out += "  // which drops it for one to several clocks at irregular moments.\n";
  out += "  task next_ce;\n";
  out += "    begin\n";
  out += "      ce_lfsr = {1'b0, ce_lfsr[15:1]} ^ (ce_lfsr[0] ? 16'hb400 : 16'h0000);\n";
  out += "      ce = (ce_lfsr[1:0] != 2'b00);\n";
  out += "    end\n";
  out += "  endtask\n\n";
  return out;
}

std::string bench_run(const hdl_design& d) {
  const std::size_t k = d.design.ratios.size();
  const std::string tb = d.name + "_tb";
  std::string out;
  out += "  initial begin\n";
  out += "    if ($test$plusargs(\"vcd\")) begin\n";
  out += "      $dumpfile(\"" + tb + ".vcd\");\n";
  out += "      $dumpvars(0, " + tb + ");\n";
  out += "    end\n";
  out += "    if (!$value$plusargs(\"max_period=%d\", max_period)) max_period = 64'd" + number(default_max_period) +
         ";\n";
  out += "    skipped = 0;\n";
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint64_t ratio = d.design.ratios[i];
    out += "    check_ratio(" + number(i) + ", 64'd" + number(ratio) + ", " + number(periods_to_check(ratio)) + ");\n";
  }
  out += "    if (skipped != 0) begin\n";
  out += "      $display(\"NOT VERIFIED: %0d of " + number(k) +
         " ratios were not simulated; rerun with +max_period= at least the ratio\", skipped);\n";
  out += "      $fatal(1);\n";
  out += "    end\n";
  out += "    $display(\"PASS " + tb + ": " + number(k) + (k == 1 ? " ratio" : " ratios") +
         " checked over several periods with ce gaps\");\n";
  out += "    $finish;\n";
  out += "  end\n\n";
  return out;
}

}  // namespace

std::string verilog_module(const hdl_design& d) {
  std::string out = comment_block(module_header(d), "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += ports(d);
  out += "\n";
  out += body(d);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

std::string verilog_testbench(const hdl_design& d) {
  const std::string tb = d.name + "_tb";
  std::string out = comment_block(
      testbench_header(d, "Run with +vcd to write the waveform to " + tb + ".vcd."), "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += "module " + tb + ";\n";
  out += bench_declarations(d);
  out += check_task(d);
  out += bench_run(d);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
