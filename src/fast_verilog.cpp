// Verilog-2001 output of the pipelined divider: every register and constant
// comes from the plan; this file only spells them.
#include "fast_verilog.hpp"

#include <bit>

#include "fast_header.hpp"

namespace tapdiv::hdl {
namespace {

// The digit count is rounded up, so 10 bits ask for 3 hex digits; the size in front keeps the
// constant exactly as wide as the register it meets.
std::string literal(std::uint64_t value, unsigned bits) { return decimal(bits) + "'h" + hex(value, (bits + 3) / 4); }

std::string range(unsigned high, unsigned low) {
  std::string out = "[";
  out.append(decimal(high)).append(":").append(decimal(low)).append("]");
  return out;
}

// bits must be at least 1, since bits - 1 is unsigned. One bit gives [0:0], still a vector, so
// hit[0] is legal even with a single copy.
std::string vector_range(unsigned bits) { return range(bits - 1, 0); }

// A continuous choice among values by index, ending with the first value
// for every index past the last (so sel values past the ratios pick 0).
std::string choice(const std::string& index, unsigned index_bits, const std::vector<std::string>& values) {
  // With one value the index is not spelled at all, so a module without sel can still call this.
  // values must not be empty. Three values on a 2-bit sel give (sel == 2'd1) ? v1 : (sel == 2'd2)
  // ? v2 : v0, so sel 3 picks v0.
  if (values.size() == 1) return values[0];
  std::string out;
  for (std::size_t i = 1; i < values.size(); ++i)
    out += "(" + index + " == " + decimal(index_bits) + "'d" + decimal(i) + ") ? " + values[i] + " :\n      ";
  return out + values[0];
}

// What the functions below read of one design. It holds references, so the design and the plan
// must outlive it, and its members are initialised in declaration order: w needs k, and period_sel
// needs up and w.
struct shape {
  const hdl_design& d;
  const fast::plan& p;
  unsigned n = d.design.config.flip_flops;
  std::size_t k = d.design.ratios.size();
  unsigned w = select_width(k);
  bool up = d.design.mode == counting_mode::up;
  unsigned copies = static_cast<unsigned>(p.hit_copy_bits.size());
  // The ratio under way is registered only when counting up with several ratios. Counting down,
  // each period ends at zero, so the compare target does not depend on the ratio.
  bool period_sel = up && w > 0;
};

std::string ports(const shape& s, bool probes) {
  const unsigned n = s.n;
  std::string out = "module " + s.d.name + " #(\n";
  out += "  parameter [0:0] START_OVERRIDE = 1'b0,\n";
  out += "  parameter " + vector_range(n) + " START_STATE = " + literal(0, n) + "\n";
  out += ") (\n";
  out += "  input  wire clk,\n";
  out += "  input  wire rst,\n";
  out += "  input  wire ce,\n";
  // A one-bit sel is declared as a scalar, and with one ratio the port does not exist.
  if (s.w > 0) out += "  input  wire " + (s.w > 1 ? vector_range(s.w) + " " : std::string()) + "sel,\n";
  if (probes) {
    out += "  output wire " + vector_range(n) + " probe_state,\n";
    if (s.period_sel) out += "  output wire " + vector_range(s.w) + " probe_period_sel,\n";
    out += "  output wire " + vector_range(s.copies) + " probe_hit,\n";
    out += "  output wire " + vector_range(s.p.depth) + " probe_due,\n";
  }
  out += "  output wire tick\n";
  out += ");\n";
  return out;
}

std::vector<std::string> literals(const std::vector<std::uint64_t>& values, unsigned bits) {
  std::vector<std::string> out;
  for (const std::uint64_t v : values) out.push_back(literal(v, bits));
  return out;
}

// Bit m - 1 of ratio r's vector: its period ends m enabled clocks after the start.
std::vector<std::string> near_literals(const shape& s) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r) {
    std::uint64_t bits = 0;
    // Call this only with a depth above 1. With depth 4 and ends at m = 1 and m = 3 the value is
    // binary 101, written 3'h5; near is declared [3:1], so literal bit 0 lands in near[1].
    for (unsigned m = 1; m < s.p.depth; ++m)
      if (s.p.near_ends[m - 1][r]) bits |= std::uint64_t{1} << (m - 1);
    out.push_back(literal(bits, s.p.depth - 1));
  }
  return out;
}

// The same, for a period that starts at START_STATE: the constant
// functions below work it out when the module is elaborated.
std::vector<std::string> start_near_expressions(const shape& s) {
  std::vector<std::string> out;
  // One end per ratio counting up, but the single end zero counting down, where choice then
  // returns it without a selector.
  const std::vector<std::uint64_t> ends = s.up ? s.d.design.patterns : std::vector<std::uint64_t>{0};
  for (const std::uint64_t end : ends) {
    std::string bits = "{";
    // A Verilog concatenation lists the highest bit first, so m runs downwards. Depth 3 gives
    // {ahead(START_STATE, 2) == end, ahead(START_STATE, 1) == end}, which fits near[2:1]. At depth
    // 1 the loop would not run and the brace would stay open, so callers check the depth first.
    for (unsigned m = s.p.depth - 1; m >= 1; --m)
      bits += "ahead(START_STATE, " + decimal(m) + ") == " + literal(end, s.n) + (m > 1 ? ", " : "}");
    out.push_back(bits);
  }
  return out;
}

// Covers the distance that near has no bit for: a START_STATE that is already the end of its
// period, for which hit must be high straight out of reset.
std::vector<std::string> start_hit_expressions(const shape& s) {
  std::vector<std::string> out;
  const std::vector<std::uint64_t> ends = s.up ? s.d.design.patterns : std::vector<std::uint64_t>{0};
  for (const std::uint64_t end : ends) out.push_back("(START_STATE == " + literal(end, s.n) + ")");
  return out;
}

// Each state bit's copy of hit: copy c covers a run of the register.
std::string hit_spread(const shape& s) {
  if (s.copies == 1) return "{" + decimal(s.n) + "{hit[0]}}";
  std::string out = "{";
  // Highest copy first, as the concatenation puts copy 0 in the low bits. Masks 0x00f and 0x3f0 on
  // a 10-bit register give {{6{hit[1]}}, {4{hit[0]}}}. The widths add up to n only because the
  // runs are contiguous and cover the register without overlap.
  for (unsigned c = s.copies; c-- > 0;) {
    const auto run = static_cast<unsigned>(std::popcount(s.p.hit_copy_bits[c]));
    out += "{" + decimal(run) + "{hit[" + decimal(c) + "]}}" + (c > 0 ? ", " : "}");
  }
  return out;
}

std::string declarations(const shape& s) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  const auto& config = s.d.design.config;
  std::string out;
  out += "  localparam " + vector_range(n) + " XORS    = " + literal(config.xors, n) + ";\n";
  out += "  localparam " + vector_range(n) + " INVERTS = " + literal(config.inverts, n) + ";\n\n";
  out += "  // One enabled clock of the register, and any number of them: the\n";
  out += "  // history that reset loads for START_STATE is worked out from these.\n";
  out += "  function " + vector_range(n) + " step;\n";
  out += "    input " + vector_range(n) + " s;\n";
  out += "    begin\n";
  // The top bit drops out and bit 0 takes the parity of the bits XORS selects, inverted when
  // INVERTS has an odd number of ones. The slice needs at least two stages.
  out += "      step = {s" + range(n - 2, 0) + ", (^(s & XORS)) ^ (^INVERTS)};\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  out += "  function " + vector_range(n) + " ahead;\n";
  out += "    input " + vector_range(n) + " s;\n";
  out += "    input integer clocks;\n";
  out += "    integer c;\n";
  out += "    begin\n";
  out += "      ahead = s;\n";
  out += "      for (c = 0; c < clocks; c = c + 1) ahead = step(ahead);\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  out += "  reg  " + vector_range(n) + " state;\n";
  if (s.period_sel) out += "  reg  " + vector_range(s.w) + " period_sel;  // the ratio of the period under way\n";
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    // The names part, join1, join2 and so on are spelled again in the tree, reset and probe code,
    // and must stay the same in all of them.
    out += "  reg  " + vector_range(p.levels[level]) + " " + (level == 0 ? std::string("part") : "join" + decimal(level));
    out += level == 0 ? ";  // partial compares with the state " + decimal(p.depth) + " enabled clocks before the end\n"
                      : ";  // ANDs of four registers of the level before\n";
  }
  if (p.depth > 1)
    out += "  reg  " + range(p.depth - 1, 1) + " near;  // bit m: the period ends m enabled clocks after its start\n";
  out += "  reg  " + vector_range(s.copies) + " hit;   // copies of: the state is the end of the period\n\n";
  return out;
}

std::string selections(const shape& s) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  std::string out;
  if (s.w > 0) {
    const std::string range_text = s.w > 1 ? vector_range(s.w) + " " : std::string();
    // The comparison is written only where spare sel values exist. With 4 ratios on 2 bits, 2'd4
    // would be cut to 0 and sel < 0 would never hold, so ratio 0 would always be picked.
    if ((std::size_t{1} << s.w) > s.k)
      out += "  wire " + range_text + "chosen = (sel < " + decimal(s.w) + "'d" + decimal(s.k) + ") ? sel : " +
             decimal(s.w) + "'d0;  // the ratio sel picks; spare values pick ratio 0\n";
    else
      out += "  wire " + range_text + "chosen = sel;  // the ratio sel picks\n";
  }
  const std::string chosen = s.w > 0 ? "chosen" : "";
  // The target follows the registered ratio, not sel, because sel may change in the middle of a
  // period. What a reload or reset loads follows chosen instead.
  const std::string by_period = s.period_sel ? "period_sel" : "";
  out += "  wire " + vector_range(n) + " target =\n      " + choice(by_period, s.w, literals(p.targets, n)) + ";\n";
  if (p.depth > 1) {
    out += "  wire " + range(p.depth - 1, 1) + " near_next =\n      " + choice(chosen, s.w, near_literals(s)) + ";\n";
    out += "  wire " + range(p.depth - 1, 1) + " near_start =\n      START_OVERRIDE ? (" +
           choice(chosen, s.w, start_near_expressions(s)) + ") : near_next;\n";
  }
  // The parentheses matter: & binds tighter than ?:, so without them START_OVERRIDE would become
  // part of the first condition.
  out += "  wire start_hit = START_OVERRIDE & (" + choice(chosen, s.w, start_hit_expressions(s)) + ");\n";
  const std::string start = s.up ? literal(0, n) : choice(chosen, s.w, literals(s.d.design.patterns, n));
  out += "  wire " + vector_range(n) + " start = START_OVERRIDE ? START_STATE : " + start + ";\n";
  out += "  wire " + vector_range(n) + " stepped = step(state);\n";
  out += "  wire " + vector_range(n) + " hit_spread = " + hit_spread(s) + ";\n";
  // The reload corrects the stepped state instead of replacing it, with hit_spread as the enable
  // of each bit. Counting down, if zero steps to 0001 and the next pattern is 0110, the flip is
  // 0111; while hit is low the mask is zero and the plain step goes through.
  if (s.up)
    out += "  wire " + vector_range(n) + " reloaded = stepped & ~(hit_spread & " + literal(p.reload_masks[0], n) + ");\n\n";
  else
    out += "  wire " + vector_range(n) + " reloaded = stepped ^ (hit_spread & (" +
           choice(chosen, s.w, literals(p.reload_masks, n)) + "));\n\n";
  return out;
}

std::string tree_assignments(const shape& s, const std::string& indent) {
  const fast::plan& p = s.p;
  std::string out;
  // At depth 1 no part registers are declared, so the groups are skipped and hit compares the
  // whole state itself.
  for (std::size_t j = 0; j < p.groups.size() && p.depth > 1; ++j) {
    const fast::bit_group& g = p.groups[j];
    const std::string bits = range(g.low + g.bits - 1, g.low);
    out += indent + "part[" + decimal(static_cast<unsigned>(j)) + "] <= (state" + bits + " == target" + bits + ");\n";
  }
  for (unsigned level = 1; level < p.levels.size(); ++level) {
    const std::string from = level == 1 ? std::string("part") : "join" + decimal(level - 1);
    for (unsigned j = 0; j < p.levels[level]; ++j) {
      // The last register of a level may take fewer than four inputs: six partial compares give
      // join1[0] <= &part[3:0] and join1[1] <= &part[5:4]. The assignments are nonblocking, so
      // each level reads the one before it as it was before the edge and adds one enabled clock.
      const fast::fan_in in = fast::and_inputs(p, level, j);
      out += indent + "join" + decimal(level) + "[" + decimal(j) + "] <= &" + from +
             range(in.first + in.count - 1, in.first) + ";\n";
    }
  }
  return out;
}

std::string last_level(const fast::plan& p) {
  // Needs a non-empty levels, so it is called only for a depth above 1; otherwise the unsigned
  // subtraction would wrap.
  const unsigned last = static_cast<unsigned>(p.levels.size()) - 1;
  return (last == 0 ? std::string("part") : "join" + decimal(last)) + vector_range(p.levels.back());
}

std::string every_copy(const shape& s, const std::string& value) {
  return s.copies == 1 ? value : "{" + decimal(s.copies) + "{" + value + "}}";
}

std::string registers(const shape& s) {
  const fast::plan& p = s.p;
  std::string out;
  if (s.period_sel) {
    // The same condition that reloads the state, plus rst, so period_sel and the new start change
    // on one edge. The replication widens the one-bit condition to mask each bit of the index.
    const std::string load = "{" + decimal(s.w) + "{rst | (ce & hit[0])}}";
    out += "  // Loaded with chosen by rst and by the edge that takes a tick. Written as\n";
    out += "  // an and-or rather than an if, so that synthesis keeps the load off the\n";
    out += "  // flip flops' clock-enable pins, whose routing is slow.\n";
    out += "  always @(posedge clk)\n";
    out += "    period_sel <= (chosen & " + load + ") | (period_sel & ~" + load + ");\n\n";
  }
  out += "  always @(posedge clk) begin\n";
  out += "    if (rst) begin\n";
  out += "      state <= start;\n";
  // The tree is cleared because compares made before the reset could otherwise arrive as a false
  // hit. Ends too close to the start for the emptied tree come from near.
  for (std::size_t level = 0; level < p.levels.size(); ++level)
    out += "      " + (level == 0 ? std::string("part") : "join" + decimal(static_cast<unsigned>(level))) + " <= " +
           literal(0, p.levels[level]) + ";\n";
  if (p.depth > 1) out += "      near <= near_start;\n";
  out += "      hit <= " + every_copy(s, "start_hit") + ";\n";
  out += "    end else if (ce) begin\n";
  out += "      state <= reloaded;\n";
  out += tree_assignments(s, "      ");
  // The target is the state one enabled clock before the end here, so the registered result is
  // high exactly while the state is at the end.
  if (p.depth == 1) {
    out += "      hit <= " + every_copy(s, "state == target") + ";\n";
  } else {
    out += "      hit <= " + every_copy(s, "(&" + last_level(p) + ") | near[1]") + ";\n";
    // near moves one place towards bit 1 in each enabled clock. At depth 4, an end 3 clocks after
    // the start loads 100, then 010, then 001, and the third clock sets hit. At depth 2 near has
    // only bit 1, so there is nothing to shift and a zero is loaded.
    out += "      near <= hit[0] ? near_next : " +
           (p.depth > 2 ? "{1'b0, near" + range(p.depth - 1, 2) + "}" : std::string("1'b0")) + ";\n";
  }
  out += "    end\n";
  out += "  end\n\n";
  // hit keeps its value while ce is low, so gating with ce limits tick to the enabled clock whose
  // edge reloads the register.
  out += "  assign tick = ce & ~rst & hit[0];\n\n";
  return out;
}

// What the proof reads: bit m of probe_due is the prediction, tree and
// near together, that the end comes m enabled clocks from now.
std::string probe_assignments(const shape& s) {
  const fast::plan& p = s.p;
  std::string out = "  assign probe_state = state;\n";
  if (s.period_sel) out += "  assign probe_period_sel = period_sel;\n";
  out += "  assign probe_hit = hit;\n";
  out += "  assign probe_due[0] = hit[0];\n";
  for (unsigned m = 1; m < p.depth; ++m) {
    // Later levels are nearer to the end. At depth 4, m = 3 reads part, m = 2 reads join1 and m =
    // 1 reads join2, the level that feeds hit.
    const unsigned level = p.depth - 1 - m;
    const std::string reg = level == 0 ? std::string("part") : "join" + decimal(level);
    out += "  assign probe_due[" + decimal(m) + "] = (&" + reg + ") | near[" + decimal(m) + "];\n";
  }
  return out + "\n";
}

}  // namespace

std::string verilog_fast_module(const hdl_design& d, bool probes) {
  const fast::plan p = fast::plan_for(d.design);
  const shape s{d, p};
  std::string out = comment_block(fast_module_header(d, p), "//");
  // With default_nettype none an undeclared name is an error instead of an implicit one-bit wire.
  // The setting outlasts the module, so the last line of the text restores wire for sources
  // compiled after it.
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += ports(s, probes);
  out += "\n";
  // The order of these calls is the order of the Verilog text: the wires of selections read the
  // registers declared here, and the always blocks read those wires, so each name is declared
  // before its use.
  out += declarations(s);
  out += selections(s);
  out += registers(s);
  if (probes) out += probe_assignments(s);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
