// The proof file: both styles side by side, the promises of the header as
// assertions, and the invariants (which the generator knows) that make them
// inductive.
#include "formal_writer.hpp"

#include "fast_header.hpp"
#include "fast_plan.hpp"
#include "short_cycles.hpp"
#include "verilog_text.hpp"
#include "hdl_modules.hpp"

namespace tapdiv::hdl {
namespace {

using verilog_text::literal;
using verilog_text::vector_range;

std::string choice(const std::string& index, unsigned index_bits, const std::vector<std::uint64_t>& values, unsigned n) {
  return verilog_text::choice(index, index_bits, verilog_text::literals(values, n));
}

std::vector<std::string> top_header(const fast_view& s) {
  const std::string& name = s.d.name;
  std::vector<std::string> lines{
      name + "_formal: proves that " + name + "_fast gives the same tick as " + name + "_compact",
      "in every clock after the first reset, whatever clk, rst, ce and sel do.",
      "Written by tapdiv-hdl " + s.d.version + " from the command line",
      "  " + s.d.command_line,
      "Asserted in every clock after the first reset:",
      "  - tick is the same in both designs;",
      "  - tick is never high with ce low, nor with rst high;",
      "  - the register is never in a state from which it can never tick again (on",
      "    a cycle of " + decimal(longest_short_cycle) + " clocks or fewer off the cycle from zero, the lock-up state",
      "    among them);",
      "  - the invariants that make the proof inductive: both registers are equal",
      std::string("    (") + (s.up ? "and so is period_sel" : "but in the stepped zero that starts a period down") +
          "), and each",
      "    stage of the pipeline predicts exactly the end that comes that many",
      std::string("    enabled clocks later") +
          (s.p.deferred_reset ? "; from reset to the enabled clock in which the fast" : "."),
  };
  if (s.p.deferred_reset) lines.push_back("    design takes its start, the compact one is at its start instead.");
  lines.insert(lines.end(), {
      "Prove it with Yosys and Z3 (base case, then induction):",
      "  yosys -p 'read_verilog -formal " + name + "_formal.v; prep -top " + name + "_formal;",
      "           async2sync; dffunmap; write_smt2 -wires " + name + "_formal.smt2'",
      "  yosys-smtbmc -s z3 --unroll -t 4 " + name + "_formal.smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t 4 " + name + "_formal.smt2",
      "Both print PASSED and exit 0 when the designs agree.",
  });
  return lines;
}

std::string functions(const fast_view& s) {
  const unsigned n = s.n;
  const auto& config = s.d.design.config;
  std::string out;
  out += "  localparam " + vector_range(n) + " XORS    = " + literal(config.xors, n) + ";\n";
  out += "  localparam " + vector_range(n) + " INVERTS = " + literal(config.inverts, n) + ";\n\n";
  out += "  function " + vector_range(n) + " ahead;\n";
  out += "    input " + vector_range(n) + " s;\n";
  out += "    input integer clocks;\n";
  out += "    integer c;\n";
  out += "    begin\n";
  out += "      ahead = s;\n";
  out += "      for (c = 0; c < clocks; c = c + 1) ahead = {ahead[" + decimal(n - 2) +
         ":0], (^(ahead & XORS)) ^ (^INVERTS)};\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  return out;
}

std::string instances(const fast_view& s) {
  const std::string& name = s.d.name;
  const unsigned n = s.n;
  const std::string sel = s.w > 0 ? ".sel(sel), " : "";
  std::string out;
  out += "  wire tick_compact, tick_fast;\n";
  out += "  wire " + vector_range(n) + " compact_state, fast_state;\n";
  if (s.up && s.w > 0) out += "  wire " + vector_range(s.w) + " compact_period_sel;\n";
  if (s.w > 0) out += "  wire " + vector_range(s.w) + " fast_period_sel;\n";
  if (!s.up) out += "  wire fast_loaded;\n";
  out += "  wire " + vector_range(s.span + 1) + " fast_due;\n";
  if (s.p.bit_zero_fix) out += "  wire fast_flip0;\n";
  if (s.p.deferred_reset) out += "  wire fast_starting;\n";
  out += "\n  " + name + "_compact compact (.clk(clk), .rst(rst), .ce(ce), " + sel + ".probe_state(compact_state), " +
         (s.up && s.w > 0 ? ".probe_period_sel(compact_period_sel), " : "") + ".tick(tick_compact));\n";
  out += "  " + name + "_fast fast (.clk(clk), .rst(rst), .ce(ce), " + sel + ".probe_state(fast_state), " +
         (s.w > 0 ? ".probe_period_sel(fast_period_sel), " : "") + (s.up ? "" : ".probe_loaded(fast_loaded), ") +
         ".probe_due(fast_due), " +
         (s.p.bit_zero_fix ? ".probe_flip0(fast_flip0), " : "") +
         (s.p.deferred_reset ? ".probe_starting(fast_starting), " : "") + ".tick(tick_fast));\n\n";
  out += "  // High from the first reset on: before it the registers hold anything.\n";
  out += "  reg started = 1'b0;\n";
  out += "  always @(posedge clk)\n";
  out += "    if (rst) started <= 1'b1;\n\n";
  return out;
}

std::string assertions(const fast_view& s) {
  const unsigned n = s.n;
  const fast::plan& p = s.p;
  std::string out;
  if (s.up) {
    out += "  wire " + vector_range(n) + " period_end =\n      " +
           choice(s.w > 0 ? "compact_period_sel" : "", s.w, s.d.design.patterns, n) + ";\n";
  } else {
    out += "  wire " + vector_range(n) + " period_end = " + literal(0, n) + ";\n";
    out += "  wire loaded = fast_loaded;\n";
    out += "  wire " + vector_range(n) + " period_pattern =\n      " +
           choice(s.w > 0 ? "fast_period_sel" : "", s.w, s.d.design.patterns, n) + ";\n";
  }
  out += "\n  always @* begin\n";
  out += "    if (started) begin\n";
  out += "      assert (tick_fast == tick_compact);\n";
  out += "      assert (ce || !tick_fast);\n";
  out += "      assert (!rst || !tick_fast);\n";
  if (s.w > 0 && (std::size_t{1} << s.w) > s.k) {
    const std::string k = decimal(s.w) + "'d" + decimal(s.k);
    if (s.up) out += "      assert (compact_period_sel < " + k + ");\n";
    out += "      assert (fast_period_sel < " + k + ");\n";
  }
  for (const std::uint64_t stuck : stuck_states(s.d.design.config))
    out += "      assert (compact_state != " + literal(stuck, n) + ");\n";
  // Between reset and the enabled clock that loads the fast design, the
  // compact one waits at its start and the fast one's registers are stale.
  std::string indent = "      ";
  if (p.deferred_reset) {
    out += "      if (fast_starting) begin\n";
    out += "        assert (compact_state == " + literal(s.up ? 0 : s.d.design.patterns[0], n) + ");\n";
    out += "      end else begin\n";
    indent = "        ";
  }
  if (s.up) {
    out += indent + "assert (fast_state == compact_state);\n";
    if (s.w > 0) out += indent + "assert (fast_period_sel == compact_period_sel);\n";
  } else {
    const std::uint64_t stepped_zero = fast::state_ahead(s.d.design.config, 0, 1);
    out += indent + "assert (fast_state == (loaded ? " + literal(stepped_zero, n) + " : compact_state));\n";
    out += indent + "assert (!loaded || compact_state == period_pattern);\n";
    if (p.bit_zero_fix) {
      std::uint64_t flips = 0;
      for (std::size_t r = 0; r < s.k; ++r) flips |= (p.reload_masks[r] & 1u) << r;
      out += indent + "assert (fast_flip0 == (loaded & ((" + literal(flips, static_cast<unsigned>(s.k)) +
             " >> fast_period_sel) & 1'b1)));\n";
    }
  }
  for (unsigned m = 0; m <= s.span; ++m) {
    const std::string due = "(ahead(compact_state, " + decimal(m) + ") == period_end)";
    out += indent + "assert (fast_due[" + decimal(m) + "] == " + (m < p.depth ? due : "(loaded && " + due + ")") + ");\n";
  }
  if (p.deferred_reset) out += "      end\n";
  out += "    end\n";
  out += "  end\n\n";
  return out;
}

// The design under another name, for the proof file.
hdl_design renamed(const hdl_design& d, std::string_view suffix) {
  hdl_design copy = d;
  copy.name += suffix;
  return copy;
}

}  // namespace

std::string verilog_formal(const hdl_design& d) {
  std::string out = verilog_formal_top(d);
  out += "\n";
  out += verilog_module(renamed(d, "_compact"), true);
  out += "\n";
  out += verilog_fast_module(renamed(d, "_fast"), true);
  return out;
}

std::string verilog_formal_top(const hdl_design& d) {
  const fast::plan p = fast::plan_for(d.design);
  const fast_view s{d, p};
  std::string out = comment_block(top_header(s), "//");
  out += "\n`default_nettype none\n\n";
  out += "module " + d.name + "_formal (\n";
  out += "  input wire clk,\n";
  out += "  input wire rst,\n";
  out += std::string("  input wire ce") + (s.w > 0 ? ",\n  input wire " + vector_range(s.w) + " sel\n" : "\n");
  out += ");\n\n";
  out += functions(s);
  out += instances(s);
  out += assertions(s);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
