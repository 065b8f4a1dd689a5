// Verilog-2001 output: the divider module and its testbench.
#include "verilog_writer.hpp"

#include <string_view>

namespace tapdiv::hdl {
namespace {

std::string literal(std::uint64_t value, unsigned bits) {
  // The digit count rounds up to whole hex digits: 5 bits take two, so 19 is written as 5'h13.
  return decimal(bits) + "'h" + hex(value, (bits + 3) / 4);
}

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string range(unsigned bits) {
  std::string out;
  // One bit gives an empty string, hence a scalar declaration. Otherwise the trailing space lets
  // callers append the name directly: 8 bits give "[7:0] ".
  if (bits > 1) out.append("[").append(decimal(bits - 1)).append(":0] ");
  return out;
}

std::string ports(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out = "module " + d.name + " #(\n";
  out += "  // Test hook, for testbenches that start near the end of a long period:\n";
  out += "  // with START_OVERRIDE set, reset loads START_STATE instead of the normal\n";
  out += "  // start. Designs leave both at their defaults.\n";
  out += "  parameter [0:0] START_OVERRIDE = 1'b0,\n";
  out += "  parameter " + range(n) + "START_STATE = " + literal(0, n) + "\n";
  out += ") (\n";
  out += "  input  wire clk,\n";
  out += "  input  wire rst,\n";
  out += "  input  wire ce,\n";
  // A select width of 0 means there is nothing to choose, so the port is left out; the testbench
  // drops its sel connection on the same condition.
  if (w > 0) out += "  input  wire " + range(w) + "sel,\n";
  out += "  output wire tick\n";
  out += ");\n";
  return out;
}

// The pattern of the ratio at index (sel, or period_sel), as one continuous
// assignment; an index past the last ratio gives ratio 0's.
std::string pattern_choice(const hdl_design& d, std::string_view index) {
  const unsigned n = d.design.config.flip_flops;
  const std::vector<std::uint64_t>& patterns = d.design.patterns;
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  const std::string head = "  wire " + range(n) + "pattern =";
  // A single pattern needs no comparison, and there is no sel port that one could name.
  if (patterns.size() == 1) return head + " " + literal(patterns[0], n) + ";  // ratio " + decimal(ratios[0]) + "\n";
  const unsigned w = select_width(patterns.size());
  std::string out = head + "\n";
  // Builds a chain of conditionals from index 1 upwards. Ratio 0 is not compared but closes the
  // chain, so index 0 and any value past the last ratio both fall through to it. The patterns and
  // ratios must be in the same order, as one index serves both.
  for (std::size_t i = 1; i < patterns.size(); ++i)
    out += "      (" + std::string(index) + " == " + decimal(w) + "'d" + decimal(i) + ") ? " + literal(patterns[i], n) +
           " :  // " + decimal(i) + ": ratio " + decimal(ratios[i]) + "\n";
  out += "      " + literal(patterns[0], n) + ";  // 0" + (index == "sel" ? " and past the last" : "") + ": ratio " +
         decimal(ratios[0]) + "\n";
  return out;
}

// Counting up with several ratios: the sel value a period takes, 0 for a
// value past the last ratio.
std::string sel_index(std::size_t k) {
  const unsigned w = select_width(k);
  const std::string head = "  wire " + range(w) + "sel_index = ";
  // When the ratios use every sel value, the comparison must go: with four ratios and two bits,
  // 2'd4 would be cut to 0 and the test would always fail. With three ratios, sel = 3 becomes 0.
  if (k == (std::size_t{1} << w)) return head + "sel;\n";
  return head + "(sel < " + decimal(w) + "'d" + decimal(k) + ") ? sel : " + literal(0, w) + ";\n";
}

std::string body(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = d.design.ratios.size();
  const bool up = d.design.mode == counting_mode::up;
  const bool holds_sel = holds_period_sel(d.design);
  const std::string zero = literal(0, n);
  // The two modes swap the ends of a period: counting up starts at zero and ends at the pattern,
  // otherwise the period starts at the pattern and ends at zero. The at_end comparison below has
  // to use the opposite choice from this one.
  const std::string start = up ? zero : "pattern";
  std::string out;
  out += "  localparam " + range(n) + "XORS    = " + literal(d.design.config.xors, n) + ";\n";
  out += "  localparam " + range(n) + "INVERTS = " + literal(d.design.config.inverts, n) + ";\n\n";
  out += "  reg  " + range(n) + "state;\n";
  // Counting up compares state with the pattern throughout the period, so a sel that changed
  // midway would move the end. The register holds the choice made when the period began.
  if (holds_sel) {
    out += "  reg  " + range(select_width(k)) + "period_sel;  // the ratio of the period under way\n\n";
    out += sel_index(k);
  }
  out += "\n";
  if (up)
    out += "  // The pattern that ends the period under way.\n";
  else
    out += "  // The pattern a period starts from, chosen by sel.\n";
  out += pattern_choice(d, holds_sel ? "period_sel" : "sel");
  // XORS picks the state bits that enter the parity. The parity of INVERTS is a constant, so an
  // even number of inverters cancels out and an odd number flips the feedback.
  out += "\n  wire feedback = (^(state & XORS)) ^ (^INVERTS);\n";
  out += "  wire at_end = (state == " + (up ? std::string("pattern") : zero) + ");\n\n";
  out += "  always @(posedge clk) begin\n";
  out += "    if (rst) begin\n";
  // Reset is synchronous and tested before ce, so it loads the start state even while ce is low.
  out += "      state <= START_OVERRIDE ? START_STATE : " + start + ";\n";
  if (holds_sel) out += "      period_sel <= sel_index;\n";
  out += "    end else if (ce) begin\n";
  out += "      if (at_end) begin\n";
  out += "        state <= " + start + ";\n";
  // Loaded on the same edge as the new start state, as in reset, so that the state and the ratio
  // of a period always change together.
  if (holds_sel) out += "        period_sel <= sel_index;\n";
  out += "      end else begin\n";
  // Shifts up by one and puts the feedback in bit 0: eight flip-flops give {state[6:0], feedback}.
  // This needs at least two flip-flops, because n - 2 is unsigned and would wrap.
  out += "        state <= {state[" + decimal(n - 2) + ":0], feedback};\n";
  out += "      end\n";
  out += "    end\n";
  out += "  end\n\n";
  // The tick is combinational: it is high during the enabled clock whose rising edge reloads the
  // state, not one clock later. With ce low it stays low, even if the state waits at the end.
  out += "  assign tick = ce & ~rst & at_end;\n\n";
  return out;
}

// Inputs change and outputs are read at the falling edge, so the values
// read are the ones the next rising edge acts on.
constexpr std::string_view period_task = R"verilog(  // Counts enabled clocks up to the next tick, which must come in exactly
  // the ratio-th of them; tick must never be high while ce is low.
  task expect_period;
    input [63:0] ratio;
    input integer period;
    reg [63:0] count;
    reg ticked;
    begin
      count = 64'd0;
      ticked = 1'b0;
      while (!ticked) begin
        @(negedge clk);
        next_ce;
        #1;
        if (tick && !ce) begin
          $display("FAIL: ratio %0d: tick high while ce is low at %0t%0s", ratio, $time, switching);
          $fatal(1);
        end
        if (ce) count = count + 64'd1;
        if (tick) begin
          if (count != ratio) begin
            $display("FAIL: ratio %0d: tick after %0d enabled clocks in period %0d at %0t%0s",
                     ratio, count, period, $time, switching);
            $fatal(1);
          end
          ticked = 1'b1;
        end else if (ce && count == ratio) begin
          $display("FAIL: ratio %0d: no tick in enabled clock %0d of period %0d at %0t%0s",
                   ratio, count, period, $time, switching);
          $fatal(1);
        end
      end
    end
  endtask

)verilog";

std::string reset_task(bool several, unsigned w) {
  std::string out = "  // Two clocks of reset with the ratio selected; rst falls just after the\n";
  out += "  // second rising edge.\n";
  out += "  task reset_to;\n";
  out += "    input integer index;\n";
  out += "    begin\n";
  out += "      @(negedge clk);\n";
  // The testbench declares sel only when there are several ratios. The part select cuts the 32-bit
  // integer down to the width of sel.
  if (several) out += "      sel = index[" + decimal(w - 1) + ":0];\n";
  out += "      rst = 1'b1;\n";
  // Stepping ce during reset as well lets rst meet both levels of ce.
  out += "      next_ce;\n";
  out += "      @(negedge clk);\n";
  out += "      next_ce;\n";
  out += "      @(posedge clk);\n";
  // The delay keeps rst high at the second rising edge. The falling edge that follows opens the
  // first clock expect_period counts.
  out += "      #1 rst = 1'b0;\n";
  out += "    end\n";
  out += "  endtask\n\n";
  return out;
}

// The periods run back to back after a single reset, so the reloads between them are tested too. A
// ratio above max_period is only counted in skipped, which bench_run later turns into a failure.
constexpr std::string_view ratio_task = R"verilog(  task check_ratio;
    input integer index;
    input [63:0] ratio;
    input integer periods;
    integer period;
    begin
      if (ratio > max_period) begin
        $display("NOT CHECKED: ratio %0d is above max_period=%0d", ratio, max_period);
        skipped = skipped + 1;
      end else begin
        reset_to(index);
        for (period = 1; period <= periods; period = period + 1) expect_period(ratio, period);
      end
    end
  endtask

)verilog";

// The clean switch the header promises: sel changes just after the edge
// that takes a tick, as from a register clocked with the divider.
std::string switch_task(unsigned w) {
  std::string out = comment_block(switch_expectation(), "  //");
  out += "  task check_switch;\n";
  out += "    input integer from_index;\n";
  out += "    input [63:0] from_ratio;\n";
  out += "    input integer to_index;\n";
  out += "    input [63:0] to_ratio;\n";
  out += "    begin\n";
  // A pair with a ratio above the limit is passed over without a message, since check_ratio has
  // already reported and counted that ratio.
  out += "      if (from_ratio <= max_period && to_ratio <= max_period) begin\n";
  out += "        reset_to(from_index);\n";
  out += "        expect_period(from_ratio, 1);\n";
  // expect_period returns while tick is still high, before the edge that acts on it. Waiting for
  // that edge makes the divider reload with the old sel.
  out += "        @(posedge clk);\n";
  out += "        #1 sel = to_index[" + decimal(w - 1) + ":0];\n";
  out += "        switching = \" (after sel changed)\";\n";
  // The period under way was loaded before sel changed, so it must still have the old length; the
  // new ratio shows from period 3 on.
  out += std::string("        expect_period(") + "from_ratio" + ", 2);\n";
  out += "        expect_period(to_ratio, 3);\n";
  out += "        switching = \"\";\n";
  out += "        switches = switches + 1;\n";
  out += "      end\n";
  out += "    end\n";
  out += "  endtask\n\n";
  return out;
}

std::string check_tasks(const hdl_design& d) {
  const bool several = d.design.ratios.size() > 1;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out(period_task);
  out += reset_task(several, w);
  out += ratio_task;
  // check_switch assigns sel, which does not exist with a single ratio, so the task would not
  // compile there.
  if (several) out += switch_task(w);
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
  // The seed must not be zero: a zero LFSR would stay at zero, ce would never rise and
  // expect_period would wait forever.
  out += "  reg [15:0] ce_lfsr = 16'hace1;\n";
  out += "  reg [63:0] max_period;\n";
  out += "  integer skipped;\n";
  out += "  integer switches;\n";
  // Holds 20 characters, exactly the length of the text check_switch stores; a longer text would
  // lose its first characters. It is empty outside a switch, so failure messages then end after
  // the time.
  out += "  reg [8*20:1] switching;\n\n";
  out += "  " + d.name + " dut (.clk(clk), .rst(rst), .ce(ce), " + (w > 0 ? ".sel(sel), " : "") + ".tick(tick));\n\n";
  out += "  always #5 clk = ~clk;\n\n";
  out += "  // A 16-bit Galois LFSR; ce is low when its two low bits are both zero,\n";
  out += "  // which drops it for one to several clocks at irregular moments.\n";
  out += "  task next_ce;\n";
  out += "    begin\n";
  // The first call turns ace1 into 5670 by the shift and e270 by the XOR; its two low bits are
  // zero, so ce starts low.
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
  // $value$plusargs returns 0 when the option is absent, and the default applies.
  out += "    if (!$value$plusargs(\"max_period=%d\", max_period)) max_period = 64'd" + decimal(default_max_period) +
         ";\n";
  out += "    skipped = 0;\n";
  out += "    switches = 0;\n";
  out += "    switching = \"\";\n";
  const std::vector<std::uint64_t>& ratios = d.design.ratios;
  for (std::size_t i = 0; i < k; ++i)
    out += "    check_ratio(" + decimal(i) + ", 64'd" + decimal(ratios[i]) + ", " + decimal(periods_to_check(ratios[i])) +
           ");\n";
  for (std::size_t i = 0; k > 1 && i < k; ++i) {
    // Wraps round, so each ratio is left once and entered once: three ratios give 0 to 1, 1 to 2
    // and 2 to 0. A single ratio gives no switches.
    const std::size_t to = (i + 1) % k;
    out += "    check_switch(" + decimal(i) + ", 64'd" + decimal(ratios[i]) + ", " + decimal(to) + ", 64'd" +
           decimal(ratios[to]) + ");\n";
  }
  // A skipped ratio ends the run with $fatal before the PASS line, so a partial run cannot pass
  // for a full one. Mismatches stop earlier, inside expect_period.
  out += "    if (skipped != 0) begin\n";
  out += "      $display(\"NOT VERIFIED: %0d of " + decimal(k) +
         " ratios were not simulated; rerun with +max_period= at least the ratio\", skipped);\n";
  out += "      $fatal(1);\n";
  out += "    end\n";
  // The switches argument is added together with its %0d, so the format and the arguments match
  // for one ratio as well as for several.
  out += "    $display(\"PASS " + tb + ": " + decimal(k) + (k == 1 ? " ratio" : " ratios") +
         " checked over several periods with ce gaps" + (k > 1 ? ", and %0d sel switches\", switches);\n" : "\");\n");
  out += "    $finish;\n";
  out += "  end\n\n";
  return out;
}

}  // namespace

std::string verilog_module(const hdl_design& d) {
  std::string out = comment_block(module_header(d), "//");
  // With the default net type off, a misspelt name is an error instead of a silent one-bit wire.
  // The directive outlasts the module, so the closing line sets it back to wire for sources
  // compiled afterwards.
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
  // The declarations come first because the tasks and the initial block after them use these
  // signals and counters.
  out += bench_declarations(d);
  out += check_tasks(d);
  out += bench_run(d);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
