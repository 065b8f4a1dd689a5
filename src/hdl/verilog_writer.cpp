// Verilog-2001 output: the divider module.
#include "verilog_writer.hpp"

#include <string_view>

namespace tapdiv::hdl {
namespace {

std::string literal(std::uint64_t value, unsigned bits) {
  return decimal(bits) + "'h" + hex(value, (bits + 3) / 4);
}

// Appended piece by piece: GCC 12 warns falsely on a literal plus a temporary.
std::string range(unsigned bits) {
  std::string out;
  // A single bit gets no range, so it is declared as a scalar. The trailing space lets callers put
  // the name straight after: 4 gives "[3:0] ".
  if (bits > 1) out.append("[").append(decimal(bits - 1)).append(":0] ");
  return out;
}

std::string ports(const hdl_design& d, bool probes) {
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  std::string out = "module " + d.name + " #(\n";
  out += comment_block(hook_comment(d.design, "START_OVERRIDE", "START_STATE"), "  //");
  out += "  parameter [0:0] START_OVERRIDE = 1'b0,\n";
  out += "  parameter " + range(n) + "START_STATE = " + literal(0, n) + "\n";
  out += ") (\n";
  out += "  input  wire clk,\n";
  out += "  input  wire rst,\n";
  out += "  input  wire ce,\n";
  if (w > 0) out += "  input  wire " + range(w) + "sel,\n";
  // Both probe ports end in a comma, which is why tick stays last. The test for probe_period_sel
  // has to match the one in verilog_module that drives the port.
  if (probes) {
    out += "  output wire " + range(n) + "probe_state,\n";
    if (holds_period_sel(d.design)) out += "  output wire " + range(w) + "probe_period_sel,\n";
  }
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
  if (patterns.size() == 1) return head + " " + literal(patterns[0], n) + ";  // ratio " + decimal(ratios[0]) + "\n";
  const unsigned w = select_width(patterns.size());
  std::string out = head + "\n";
  // The chain starts at ratio 1 because ratio 0 is the final else. With three ratios and a two-bit
  // index, 1 and 2 match their own lines, while 0 and 3 both fall through to ratio 0.
  for (std::size_t i = 1; i < patterns.size(); ++i)
    out += "      (" + std::string(index) + " == " + decimal(w) + "'d" + decimal(i) + ") ? " + literal(patterns[i], n) +
           " :  // " + decimal(i) + ": ratio " + decimal(ratios[i]) + "\n";
  // The note is for sel alone: period_sel is loaded from sel_index, which has already turned a
  // value past the last ratio into 0.
  out += "      " + literal(patterns[0], n) + ";  // 0" + (index == "sel" ? " and past the last" : "") + ": ratio " +
         decimal(ratios[0]) + "\n";
  return out;
}

// Counting up with several ratios: the sel value a period takes, 0 for a
// value past the last ratio.
std::string sel_index(std::size_t k) {
  const unsigned w = select_width(k);
  const std::string head = "  wire " + range(w) + "sel_index = ";
  // When k fills all w bits, no sel value is past the last ratio, and the comparison could not be
  // written either: for k = 4 and w = 2, the 4 does not fit a two-bit literal. For k = 3 the text
  // is (sel < 2'd3) ? sel : 2'h0.
  if (k == (std::size_t{1} << w)) return head + "sel;\n";
  return head + "(sel < " + decimal(w) + "'d" + decimal(k) + ") ? sel : " + literal(0, w) + ";\n";
}

// A recovering design's way out of the one state off its cycle, which
// reloads the register as the end of a period does.
std::string lockup_detector(const hdl_design& d) {
  if (!d.design.lockup_state) return "";
  const unsigned n = d.design.config.flip_flops;
  std::string out = "  // The lock-up state: the step would keep it for good.\n";
  out += "  wire locked = (state == " + literal(*d.design.lockup_state, n) + ");\n";
  return out;
}

std::string body(const hdl_design& d) {
  const unsigned n = d.design.config.flip_flops;
  const std::size_t k = d.design.ratios.size();
  const bool up = d.design.mode == counting_mode::up;
  const bool holds_sel = holds_period_sel(d.design);
  const std::string zero = literal(0, n);
  // Counting up, a period runs from zero to pattern; counting down, from pattern to zero. start
  // and the comparison in at_end must therefore stay opposites.
  const std::string start = up ? zero : "pattern";
  std::string out;
  out += "  localparam " + range(n) + "XORS    = " + literal(d.design.config.xors, n) + ";\n";
  out += "  localparam " + range(n) + "INVERTS = " + literal(d.design.config.inverts, n) + ";\n\n";
  out += "  reg  " + range(n) + "state;\n";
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
  // The parity of the state bits picked by XORS, flipped when INVERTS has an odd number of ones:
  // state 4'h8 with XORS 4'hc gives 1, and one bit set in INVERTS makes it 0.
  out += "\n  wire feedback = (^(state & XORS)) ^ (^INVERTS);\n";
  out += "  wire at_end = (state == " + (up ? std::string("pattern") : zero) + ");\n";
  out += lockup_detector(d);
  out += "\n  always @(posedge clk) begin\n";
  out += "    if (rst) begin\n";
  // Counting down, START_STATE is a difference from the pattern and not the state itself, so the
  // one constant works with whichever pattern sel picks.
  out += "      state <= START_OVERRIDE ? " + (up ? std::string("START_STATE") : "pattern ^ START_STATE") + " : " + start +
         ";\n";
  if (holds_sel) out += "      period_sel <= sel_index;\n";
  out += "    end else if (ce) begin\n";
  // locked reloads the register but has no part in tick, so leaving the lock-up state gives no
  // pulse.
  out += std::string("      if (") + (d.design.lockup_state ? "at_end || locked" : "at_end") + ") begin\n";
  out += "        state <= " + start + ";\n";
  if (holds_sel) out += "        period_sel <= sel_index;\n";
  out += "      end else begin\n";
  // Shifts left by one, with feedback entering at bit 0. n is unsigned, so n - 2 needs at least
  // two flip-flops.
  out += "        state <= {state[" + decimal(n - 2) + ":0], feedback};\n";
  out += "      end\n";
  out += "    end\n";
  out += "  end\n\n";
  out += "  assign tick = ce & ~rst & at_end;\n\n";
  return out;
}

}  // namespace

std::string verilog_module(const hdl_design& d, bool probes) {
  std::string out = comment_block(module_header(d), "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += ports(d, probes);
  out += "\n";
  out += body(d);
  if (probes) {
    out += "  assign probe_state = state;\n";
    if (holds_period_sel(d.design)) out += "  assign probe_period_sel = period_sel;\n";
    out += "\n";
  }
  // Inside the module an undeclared name is an error; setting the default back to wire keeps that
  // rule from reaching sources compiled after this one.
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
