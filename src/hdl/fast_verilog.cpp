// Verilog-2001 output of the pipelined divider: every register and constant
// comes from the plan; this file only spells them.
#include "fast_verilog.hpp"

#include <bit>

#include "fast_header.hpp"
#include "verilog_text.hpp"

namespace tapdiv::hdl {
namespace {

using verilog_text::choice;
using verilog_text::literal;
using verilog_text::literals;
using verilog_text::range;
using verilog_text::vector_range;

// Level 0 is the partial compares; level 2 gives join2. Declarations, assignments and probes share
// these names, but compare_assignments and tree_assignments also write "part[" out by hand, so a
// new name for level 0 has to be changed there too.
std::string level_name(std::size_t level) {
  return level == 0 ? std::string("part") : "join" + decimal(static_cast<unsigned>(level));
}

// Level 0 gives lock_part, which lock_compare_assignments also writes out by hand.
std::string lock_level_name(std::size_t level) { return "lock_" + level_name(level); }

// A design without a select input (s.w is 0) has neither sel nor probe_period_sel, and the later
// builders test s.w in the same way, so that no text refers to a port that was not declared.
std::string ports(const fast_view& s, bool probes) {
  const unsigned n = s.n;
  std::string out = "module " + s.d.name + " #(\n";
  out += comment_block(hook_comment(s.d.design, "START_OVERRIDE", "START_STATE"), "  //");
  out += "  parameter [0:0] START_OVERRIDE = 1'b0,\n";
  out += "  parameter " + vector_range(n) + " START_STATE = " + literal(0, n) + "\n";
  out += ") (\n";
  out += "  input  wire clk,\n";
  out += "  input  wire rst,\n";
  out += "  input  wire ce,\n";
  // A select of one bit is declared as a scalar, not as a one-bit vector; selections() declares
  // chosen in the same form.
  if (s.w > 0) out += "  input  wire " + (s.w > 1 ? vector_range(s.w) + " " : std::string()) + "sel,\n";
  if (probes) {
    out += "  output wire " + vector_range(n) + " probe_state,\n";
    if (s.w > 0) out += "  output wire " + vector_range(s.w) + " probe_period_sel,\n";
    if (!s.up) out += "  output wire probe_loaded,\n";
    // One bit more than near has: bit 0 shows hit, and bits 1 to span show the ends still to come.
    out += "  output wire " + vector_range(s.span + 1) + " probe_due,\n";
    if (s.p.bit_zero_fix) out += "  output wire probe_flip0,\n";
    if (s.p.deferred_reset) out += "  output wire probe_starting,\n";
  }
  out += "  output wire tick\n";
  out += ");\n";
  return out;
}

// Bit m of ratio r's value: its period ends m enabled clocks after the start.
std::vector<std::string> near_literals(const fast_view& s) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r) {
    // near is declared [span:1], so bit m - 1 of this literal lands in near[m]. With a span of 3,
    // a period ending 2 enabled clocks after its start has the value 2 (binary 010), which sets
    // near[2]; one clock later that is near[1], and the clock after that hit.
    out.push_back(literal(fast::near_bits(s.p, r), s.span));
  }
  return out;
}

// What reset loads with START_OVERRIDE when sel picks ratio r: the normal
// start XOR START_STATE, where the normal start is zero counting up and the
// ratio's pattern counting down.
std::string hooked_start(const fast_view& s, std::size_t r) {
  // Counting up, the XOR with a zero start leaves START_STATE itself, so the ratio plays no part.
  return s.up ? std::string("START_STATE") : "(" + literal(s.d.design.patterns[r], s.n) + " ^ START_STATE)";
}

// Counting down, ends holds a single entry shared by the ratios, so indexing it with r would run
// past its end.
std::uint64_t period_end(const fast_view& s, std::size_t r) { return s.p.ends[s.up ? r : 0]; }

// The same as near_literals, for a period that starts at the hooked start:
// the constant functions below work it out when the module is elaborated.
std::vector<std::string> start_near_expressions(const fast_view& s) {
  // Call it only with a span of at least 1: with 0 the loop adds nothing and the concatenation is
  // left unclosed. selections() checks this first.
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r) {
    std::string bits = "{";
    // A Verilog concatenation lists its highest bit first, so m runs downwards to put the test for
    // m clocks into near[m]. Run upwards, it would mirror the history.
    for (unsigned m = s.span; m >= 1; --m)
      bits += "ahead(" + hooked_start(s, r) + ", " + decimal(m) + ") == " + literal(period_end(s, r), s.n) +
              (m > 1 ? ", " : "}");
    out.push_back(bits);
  }
  return out;
}

// The case of zero clocks, which near has no bit for: a hooked start that is itself the end of the
// period. Counting up this happens when START_STATE equals the ratio's pattern, and hit must then
// be high for the start itself.
std::vector<std::string> start_hit_expressions(const fast_view& s) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r)
    out.push_back("(" + hooked_start(s, r) + " == " + literal(period_end(s, r), s.n) + ")");
  return out;
}

std::vector<std::string> hooked_starts(const fast_view& s) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < s.k; ++r) out.push_back(hooked_start(s, r));
  return out;
}

// A k-bit constant, bit r for ratio r.
template <class Flag>
std::string per_ratio_literal(const fast_view& s, Flag flag) {
  // Ratios 0 and 2 of three set bits 0 and 2, the value 5 in three bits. The module then indexes
  // the constant with chosen, so bit r has to stay with ratio r.
  std::uint64_t flags = 0;
  for (std::size_t r = 0; r < s.k; ++r) flags |= std::uint64_t{flag(r)} << r;
  return literal(flags, static_cast<unsigned>(s.k));
}

// Read from reload_masks, because applied_masks has bit 0 taken out in just the designs that use
// this constant.
std::string flip0_literal(const fast_view& s) {
  return per_ratio_literal(s, [&s](std::size_t r) { return (s.p.reload_masks[r] & 1u) != 0; });
}

std::string ahead_flips_literal(const fast_view& s) {
  return per_ratio_literal(s, [&s](std::size_t r) { return fast::flips_ahead(s.p, r); });
}

// Constants come first, then the functions that read them, then the registers. The conditions on
// each optional register must match those in the assignment builders below, or the module would
// assign a name it never declared.
std::string declarations(const fast_view& s) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  const auto& config = s.d.design.config;
  std::string out;
  out += "  localparam " + vector_range(n) + " XORS    = " + literal(config.xors, n) + ";\n";
  out += "  localparam " + vector_range(n) + " INVERTS = " + literal(config.inverts, n) + ";\n";
  if (p.bit_zero_fix) out += "  localparam " + vector_range(static_cast<unsigned>(s.k)) + " BIT0_FLIPS = " + flip0_literal(s) + ";\n";
  if (p.ahead_taps != 0)
    out += "  localparam " + vector_range(n) + " AHEAD_TAPS = " + literal(p.ahead_taps, n) +
           ";  // the taps fb_ahead holds\n";
  if (p.ahead_fix) out += "  localparam " + vector_range(static_cast<unsigned>(s.k)) + " AHEAD_FLIPS = " + ahead_flips_literal(s) + ";\n";
  out += "\n  // One enabled clock of the register, and any number of them: the\n";
  out += "  // history that reset loads for START_STATE is worked out from these.\n";
  out += "  function " + vector_range(n) + " step;\n";
  out += "    input " + vector_range(n) + " s;\n";
  out += "    begin\n";
  // The register shifts up by one, drops its top bit and takes the feedback into bit 0. With three
  // bits, XORS 110 and INVERTS 000, state 101 has tap parity 1 and steps to 011. Only the parity
  // of INVERTS counts: an even number of ones leaves the feedback as it is.
  out += "      step = {s" + range(n - 2, 0) + ", (^(s & XORS)) ^ (^INVERTS)};\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  out += "  function " + vector_range(n) + " ahead;\n";
  out += "    input " + vector_range(n) + " s;\n";
  out += "    input integer clocks;\n";
  out += "    integer c;\n";
  out += "    begin\n";
  out += "      ahead = s;\n";
  // With clocks at 0 the argument comes back unchanged. The calls made here pass parameters and
  // literals, so the loop is worked out at elaboration and builds no logic.
  out += "      for (c = 0; c < clocks; c = c + 1) ahead = step(ahead);\n";
  out += "    end\n";
  out += "  endfunction\n\n";
  out += "  reg  " + vector_range(n) + " state;\n";
  if (s.w > 0) out += "  reg  " + vector_range(s.w) + " period_sel;  // the ratio of the period under way\n";
  // With a depth of 1 there are no levels, so no tree register is declared and next_hit compares
  // the whole state directly.
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    out += "  reg  " + vector_range(p.levels[level]) + " " + level_name(level);
    out += level == 0 ? ";  // partial compares with the state " + decimal(p.depth) + " enabled clocks before the end\n"
                      : ";  // ANDs of four registers of the level before\n";
  }
  if (s.span > 0) out += "  reg  " + range(s.span, 1) + " near;  // bit m: the period ends m enabled clocks from now\n";
  out += "  reg  hit;     // the state is the end of the period\n";
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level) {
    out += "  reg  " + vector_range(p.lock_levels[level]) + " " + lock_level_name(level);
    out += level == 0 ? ";  // partial compares with all ones\n" : ";  // ANDs of four registers of the level before\n";
  }
  if (p.recovers)
    out += "  reg  locked;  // the state was all ones, the lock-up state, " + decimal(p.lock_depth()) +
           " enabled clocks ago\n";
  if (!s.up) {
    out += "  reg  loaded;  // the state is the stepped zero that starts a period\n";
    if (p.bit_zero_fix) out += "  reg  flip0;  // bit 0 of the period's first flip\n";
  }
  if (p.ahead_taps != 0) out += "  reg  fb_ahead;  // ^(state & AHEAD_TAPS), worked out a clock ahead\n";
  if (p.ahead_fix) out += "  reg  ahead_flip;  // the period's first flip of ^(state & AHEAD_TAPS)\n";
  if (p.deferred_reset) out += "  reg  starting;  // rst came; the next enabled clock loads the start, stepped\n";
  return out + "\n";
}

// The next state from the stepped state, given the flag that reloads it:
// hit counting up, loaded counting down.
std::string reload_of(const fast_view& s, const std::string& stepped, const std::string& flag) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  // One mask serves all ratios because the bits are cleared, not flipped: clearing a bit that is
  // already 0 changes nothing. If the end steps to 101 and the mask is 101, the flag takes the
  // state to 000; with the flag at 0 the stepped state passes through.
  if (s.up) return stepped + " & ~({" + decimal(n) + "{" + flag + "}} & " + literal(p.reload_masks[0], n) + ")";
  // A copy, since bit 0 leaves the masks here while flip0_literal still needs it in the plan.
  // flip0 is XORed in without the flag: it is loaded under the same condition as loaded, so it is
  // 0 in clocks that start no period.
  std::vector<std::uint64_t> masks = p.reload_masks;
  if (p.bit_zero_fix)
    for (std::uint64_t& mask : masks) mask &= ~std::uint64_t{1};
  return stepped + " ^ ({" + decimal(n) + "{" + flag + "}} & (" + choice(s.w > 0 ? "period_sel" : "", s.w, literals(masks, n)) +
         "))" + (p.bit_zero_fix ? " ^ {" + literal(0, n - 1) + ", flip0}" : std::string());
}

// The wires between the registers. Each is declared before a later one reads it (chosen, then
// near_next, near_start, start, stepped, reloaded), which the module needs under `default_nettype
// none.
std::string selections(const fast_view& s) {
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  std::string out;
  if (s.w > 0) {
    const std::string range_text = s.w > 1 ? vector_range(s.w) + " " : std::string();
    // Three ratios with a two-bit sel leave the value 3 spare; it fails sel < 2'd3 and picks ratio
    // 0. When the ratios fill the range the test must go: 4 does not fit in two bits, so 2'd4
    // would be cut to 0 and sel < 0 would never hold.
    if ((std::size_t{1} << s.w) > s.k)
      out += "  wire " + range_text + "chosen = (sel < " + decimal(s.w) + "'d" + decimal(s.k) + ") ? sel : " +
             decimal(s.w) + "'d0;  // the ratio sel picks; spare values pick ratio 0\n";
    else
      out += "  wire " + range_text + "chosen = sel;  // the ratio sel picks\n";
  }
  const std::string chosen = s.w > 0 ? "chosen" : "";
  const std::string period = s.w > 0 ? "period_sel" : "";
  // Counting up, the target belongs to the period under way, hence period_sel and not chosen,
  // which may already show the next ratio. Counting down, the single target needs no selection.
  out += "  wire " + vector_range(n) + " target =\n      " + choice(s.up ? period : "", s.w, literals(p.targets, n)) +
         ";\n";
  if (s.span > 0) {
    // Picked by chosen, not period_sel: in the clock with hit high, period_sel still holds the
    // ratio of the period that is ending and takes the new one at the same edge.
    out += "  wire " + range(s.span, 1) + " near_next =\n      " + choice(chosen, s.w, near_literals(s)) + ";\n";
    out += "  wire " + range(s.span, 1) + " near_start =\n      START_OVERRIDE ? (" +
           choice(chosen, s.w, start_near_expressions(s)) + ") : near_next;\n";
  }
  // Without START_OVERRIDE this is 0, so an ordinary reset never begins with a tick.
  out += "  wire start_hit = START_OVERRIDE & (" + choice(chosen, s.w, start_hit_expressions(s)) + ");\n";
  const wide::configuration& config = s.d.design.config;
  // Counting down, the ordinary start is the stepped zero, and the flip in the next enabled clock
  // completes it. A hooked start is loaded as the full state instead, and must not be flipped.
  const std::string start = s.up ? literal(0, n) : literal(fast::state_ahead(config, 0, 1), n);
  const std::string hooked = s.up ? std::string("START_STATE") : "(" + choice(chosen, s.w, hooked_starts(s)) + ")";
  out += "  wire " + vector_range(n) + " start = START_OVERRIDE ? " + hooked + " : " + start + ";\n";
  // With fb_ahead, bit 0 needs just one tap from the state. For XORS 10111000 the lowest set bit
  // is 3, so bit 0 reads state[3] while fb_ahead stands for taps 4, 5 and 7. XORS is never zero,
  // as it includes the top stage, so the count of trailing zeros is a valid index.
  if (p.ahead_taps == 0)
    out += "  wire " + vector_range(n) + " stepped = step(state);\n";
  else
    out += "  wire " + vector_range(n) + " stepped = {state" + range(n - 2, 0) + ", fb_ahead ^ state[" +
           decimal(static_cast<unsigned>(std::countr_zero(config.xors))) + "] ^ (^INVERTS)};  // step(state)\n";
  std::string reload = reload_of(s, "stepped", s.up ? "hit" : "loaded");
  // The way out of the lock-up state: a 0 into bit 0 instead of the feedback.
  if (p.recovers) reload = "(" + reload + ") & ~{" + literal(0, n - 1) + ", locked}";
  out += "  wire " + vector_range(n) + " reloaded = " + reload + ";\n";
  // The flags are those reset would have loaded into hit or loaded. A hooked start that is already
  // the end must be reloaded in this very clock, and a hooked start counting down must step
  // without a flip.
  if (p.deferred_reset)
    out += "  wire " + vector_range(n) + " first_state = " +
           reload_of(s, "step(start)", s.up ? "start_hit" : "~START_OVERRIDE") + ";  // start, stepped\n";
  return out + "\n";
}

// A recovering design clears the tree in the clock that starts a period
// and in each clock in which locked feeds bit 0: the flip flops that mark
// those clocks, ORed.
std::string cleared(const fast_view& s) { return std::string(s.up ? "(hit" : "(loaded") + " | locked)"; }

// The complement of cleared(), written as two AND terms so that it can be appended to an AND. It
// is empty for a plan that does not clear, so callers append it unconditionally.
std::string tree_clear(const fast_view& s) {
  return s.p.clears_tree ? " & ~" + std::string(s.up ? "hit" : "loaded") + " & ~locked" : std::string();
}

// An AND of registers [in.first, in.first + in.count) of `from`, with the
// clear when the register takes it.
std::string and_of(const fast_view& s, const std::string& from, const fast::fan_in& in) {
  // An empty range has to be caught first: in.first + in.count - 1 would name a register below
  // in.first, or wrap round when in.first is 0.
  if (in.count == 0) return std::string("~").append(cleared(s));  // appended: GCC 12 warns falsely on "~" + temporary
  return "&" + from + range(in.first + in.count - 1, in.first) + (in.clear ? tree_clear(s) : std::string());
}

// The partial compares of `from` (the state, or the start) with target.
std::string compare_assignments(const fast_view& s, const std::string& from, const std::string& indent) {
  const fast::plan& p = s.p;
  std::string out;
  // Without levels there is no part register to assign, and hit does the comparison itself. A
  // group with low 4 and 4 bits compares bits 7 down to 4 of both sides.
  for (std::size_t j = 0; j < p.groups.size() && !p.levels.empty(); ++j) {
    const fast::bit_group& g = p.groups[j];
    const std::string bits = range(g.low + g.bits - 1, g.low);
    out += indent + "part[" + decimal(static_cast<unsigned>(j)) + "] <= (" + from + bits + " == target" + bits + ");\n";
  }
  return out;
}

// The assignments are nonblocking, so each level reads what the level before it held before the
// edge, and a value moves up one level per enabled clock. With a depth of 3 it passes through part
// and join1 and reaches hit at the third edge, which is why the target lies that many clocks
// before the end.
std::string tree_assignments(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  std::string out = compare_assignments(s, "state", indent);
  // The extra register comes after the compares, at index groups.size(). It goes to 0 with the
  // clear, and the ANDs above then stop the compares taken at the same edge.
  if (p.clears_tree && !p.levels.empty())
    out += indent + "part[" + decimal(static_cast<unsigned>(p.groups.size())) + "] <= " +
           "~" + cleared(s) + ";  // 0: the compares beside it are stale\n";
  for (unsigned level = 1; level < p.levels.size(); ++level) {
    for (unsigned j = 0; j < p.levels[level]; ++j)
      out += indent + level_name(level) + "[" + decimal(j) + "] <= " +
             and_of(s, level_name(level - 1), fast::and_inputs(p, level, j)) + ";\n";
  }
  return out;
}

// State bits [g.low, g.low + g.bits) modulo the width, as one vector.
std::string wrapped_bits(const std::string& name, const fast::bit_group& g, unsigned n) {
  // With 8 bits, a group with low 6 and 4 bits runs past the top and becomes {state[1:0],
  // state[7:6]}. The order of the bits does not matter to the AND that reads them, but each must
  // appear once. g.low has to be below n.
  if (g.low + g.bits <= n) return name + range(g.low + g.bits - 1, g.low);
  return "{" + name + range(g.low + g.bits - n - 1, 0) + ", " + name + range(n - 1, g.low) + "}";
}

// The lock-up tree's compares of `from` (the state, or the start) with all
// ones.
std::string lock_compare_assignments(const fast_view& s, const std::string& from, const std::string& indent) {
  std::string out;
  for (std::size_t j = 0; j < s.p.lock_groups.size() && !s.p.lock_levels.empty(); ++j)
    out += indent + "lock_part[" + decimal(static_cast<unsigned>(j)) + "] <= &" +
           wrapped_bits(from, s.p.lock_groups[j], s.n) + ";\n";
  return out;
}

// The lock-up detector's tree: the same shape as the prediction's, against
// all ones.
std::string lock_assignments(const fast_view& s, const std::string& indent) {
  // Unlike the prediction, this tree takes no clear. Older all-ones values can still be on their
  // way when the first 0 enters bit 0, so locked may stay high a little longer and shift in
  // further zeros.
  const fast::plan& p = s.p;
  if (!p.recovers) return "";
  if (p.lock_levels.empty()) return indent + "locked <= &state;\n";
  std::string out = lock_compare_assignments(s, "state", indent);
  for (unsigned level = 1; level < p.lock_levels.size(); ++level) {
    for (unsigned j = 0; j < p.lock_levels[level]; ++j) {
      const fast::fan_in in = fast::lock_and_inputs(p, level, j);
      out += indent + lock_level_name(level) + "[" + decimal(j) + "] <= &" + lock_level_name(level - 1) +
             range(in.first + in.count - 1, in.first) + ";\n";
    }
  }
  const std::size_t last = p.lock_levels.size() - 1;
  return out + indent + "locked <= &" + lock_level_name(last) + vector_range(p.lock_levels[last]) + ";\n";
}

std::string next_hit(const fast_view& s) {
  const fast::plan& p = s.p;
  std::string value = p.levels.empty() ? std::string("(state == target)")
                                       : "(&" + level_name(p.levels.size() - 1) + vector_range(p.levels.back()) + ")";
  if (p.clears_tree) value = "(" + value + tree_clear(s) + ")";
  // near[1] is ORed in after the clear, which must stop only values from the tree: near is loaded
  // at the start of a period, in the clocks around the clear, and its ends are real.
  if (s.span > 0) value += " | near[1]";
  return value;
}

// fb_ahead's next value: the parity of the next state's bits in AHEAD_TAPS,
// from the bits below them and the reload, not from the next state's
// feedback. Counting up the reload clears bits with hit; counting down
// the period's first flip, with loaded, changes the parity by a constant,
// or by ahead_flip where that differs between ratios. Given the names of
// the next state, the state and loaded (the start's, in a deferred reset).
std::string ahead_value(const fast_view& s, const std::string& next_state, const std::string& state,
                        const std::string& loaded) {
  const fast::plan& p = s.p;
  if (s.up) return "^(" + next_state + " & AHEAD_TAPS)";
  // ahead_flip needs no gating, as it is loaded only with hit and so is 0 outside a period's first
  // clock. Without it the change of parity is the same for every ratio, so ratio 0 answers for
  // all.
  std::string flip;
  if (p.ahead_fix)
    flip = " ^ ahead_flip";
  else if (fast::flips_ahead(p, 0))
    flip = " ^ " + loaded;
  // The shifted state with a 0 in place of the feedback. Nothing is lost by that: AHEAD_TAPS
  // leaves out the lowest tap, so it can never contain bit 0.
  return "^({" + state + range(s.n - 2, 0) + ", 1'b0} & AHEAD_TAPS)" + flip;
}

std::string next_ahead(const fast_view& s, const std::string& indent) {
  if (s.p.ahead_taps == 0) return "";
  std::string out = indent + "fb_ahead <= " + ahead_value(s, "reloaded", "state", "loaded") + ";\n";
  // Loaded in the clock with hit high, one clock ahead of the flip it describes, so that it is
  // ready together with loaded.
  if (s.p.ahead_fix) out += indent + "ahead_flip <= hit & AHEAD_FLIPS[chosen];\n";
  return out;
}

std::string period_sel_register(const fast_view& s) {
  // The load bit is repeated across the width so that it can mask both sides: ones take chosen,
  // zeros hold period_sel. rst loads without ce, while hit needs ce because the period only moves
  // on in enabled clocks.
  const std::string load = "{" + decimal(s.w) + "{rst | (ce & hit)}}";
  std::string out = "  // Loaded with chosen by rst and by the edge that takes a tick. Written as\n";
  out += "  // an and-or rather than an if, so that synthesis keeps the load off the\n";
  out += "  // flip flops' clock-enable pins, whose routing is slow.\n";
  out += "  always @(posedge clk)\n";
  out += "    period_sel <= (chosen & " + load + ") | (period_sel & ~" + load + ");\n\n";
  return out;
}

// Each bit moves one place down as its end comes one clock closer, and a 0 enters at the top: 100,
// 010, 001, then hit. With a span of 1 there is no near[2] to read, so the next value is just 0.
std::string near_shift(const fast_view& s, const std::string& near) {
  return s.span > 1 ? "{1'b0, " + near + range(s.span, 2) + "}" : std::string("1'b0");
}

// What reset loads: the start and the history of a period that starts there.
std::string reset_assignments(const fast_view& s, const std::string& indent) {
  // The tree is emptied, since its values describe states from before the reset. Ends too close to
  // the start for the refilled tree to catch come from near_start, and an end at the start itself
  // from start_hit.
  const fast::plan& p = s.p;
  std::string out = indent + "state <= start;\n";
  for (std::size_t level = 0; level < p.levels.size(); ++level)
    out += indent + level_name(level) + " <= " + literal(0, p.levels[level]) + ";\n";
  if (s.span > 0) out += indent + "near <= near_start;\n";
  out += indent + "hit <= start_hit;\n";
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level)
    out += indent + lock_level_name(level) + " <= " + literal(0, p.lock_levels[level]) + ";\n";
  if (p.recovers) out += indent + "locked <= 1'b0;\n";
  if (!s.up) {
    // High only for the ordinary start, the stepped zero that still needs its first flip. flip0
    // and ahead_flip carry the same condition, or they would alter a hooked start.
    out += indent + "loaded <= ~START_OVERRIDE;\n";
    if (p.bit_zero_fix) out += indent + "flip0 <= ~START_OVERRIDE & BIT0_FLIPS[chosen];\n";
  }
  // Must match the loaded state exactly: the first step takes its feedback from fb_ahead and has
  // no earlier clock to work it out in.
  if (p.ahead_taps != 0) out += indent + "fb_ahead <= ^(start & AHEAD_TAPS);\n";
  if (p.ahead_fix) out += indent + "ahead_flip <= ~START_OVERRIDE & AHEAD_FLIPS[chosen];\n";
  return out;
}

// The same values one enabled clock later, for a design that defers its
// reset: each register's step below, from the values reset would load.
// Every tree register loads 0, so an AND of them is 0 too; the clear is
// the start's (hit or loaded, locked 0). One ratio: no sel, flip0 or
// ahead_flip.
std::string first_assignments(const fast_view& s, const std::string& indent) {
  const fast::plan& p = s.p;
  // The complement of the flag reset would load: start_hit for hit counting up, ~START_OVERRIDE
  // for loaded counting down, whose complement is START_OVERRIDE itself.
  const std::string not_cleared = s.up ? "~start_hit" : "START_OVERRIDE";
  std::string out = indent + "state <= first_state;\n";
  out += compare_assignments(s, "start", indent);
  if (p.clears_tree && !p.levels.empty())
    out += indent + "part[" + decimal(static_cast<unsigned>(p.groups.size())) + "] <= " + not_cleared +
           ";  // NOT the start's clear\n";
  for (unsigned level = 1; level < p.levels.size(); ++level)
    for (unsigned j = 0; j < p.levels[level]; ++j)
      out += indent + level_name(level) + "[" + decimal(j) + "] <= " +
             (fast::and_inputs(p, level, j).count == 0 ? not_cleared : std::string("1'b0")) + ";\n";
  // Mirrors next_hit with the start in place of the state. With a tree, its last level would hold
  // zeros, so near_start[1] alone can raise hit; without one, the start is compared with the
  // target directly.
  std::string first_hit = "1'b0";
  if (p.levels.empty()) first_hit = p.clears_tree ? "(start == target) & " + not_cleared : std::string("(start == target)");
  if (s.span > 0) first_hit = p.levels.empty() ? first_hit + " | near_start[1]" : std::string("near_start[1]");
  out += indent + "hit <= " + first_hit + ";\n";
  if (p.recovers) {
    out += lock_compare_assignments(s, "start", indent);
    for (unsigned level = 1; level < p.lock_levels.size(); ++level)
      out += indent + lock_level_name(level) + " <= " + literal(0, p.lock_levels[level]) + ";\n";
    out += indent + "locked <= " + (p.lock_levels.empty() ? std::string("&start") : std::string("1'b0")) + ";\n";
  }
  // If the start is already the end, this clock begins a new period and loads its history;
  // otherwise the start's own history moves on by one.
  if (s.span > 0) out += indent + "near <= start_hit ? near_next : " + near_shift(s, "near_start") + ";\n";
  if (!s.up) out += indent + "loaded <= start_hit;\n";
  if (p.ahead_taps != 0)
    out += indent + "fb_ahead <= " + ahead_value(s, "first_state", "start", "~START_OVERRIDE") + ";\n";
  return out;
}

// One enabled clock.
std::string step_assignments(const fast_view& s, const std::string& indent) {
  // Right-hand sides see the values from before the edge. Counting down: with hit high the state
  // is zero; the edge steps it to the stepped zero and sets loaded; the next enabled edge steps
  // that and flips it onto the successor of the ratio's pattern.
  const fast::plan& p = s.p;
  std::string out = indent + "state <= reloaded;\n";
  out += tree_assignments(s, indent);
  out += indent + "hit <= " + next_hit(s) + ";\n";
  out += lock_assignments(s, indent);
  if (s.span > 0) out += indent + "near <= hit ? near_next : " + near_shift(s, "near") + ";\n";
  if (!s.up) {
    out += indent + "loaded <= hit;\n";
    if (p.bit_zero_fix) out += indent + "flip0 <= hit & BIT0_FLIPS[chosen];\n";
  }
  return out + next_ahead(s, indent);
}

std::string deferred_registers(const fast_view& s) {
  std::string out = "  // rst only sets starting, so that ce alone enables every other flip flop\n";
  out += "  // (if both did, each enable would be ce OR rst, a LUT before a global\n";
  out += "  // buffer, and the slowest path here). The first enabled clock after reset\n";
  out += "  // loads what reset and that clock would have made: the start, stepped.\n";
  out += "  always @(posedge clk)\n";
  // rst wins over ce, so starting stays set throughout a reset and then waits for the first
  // enabled clock. Whatever the other registers do meanwhile does not matter, because that clock
  // overwrites them.
  out += "    starting <= rst | (starting & ~ce);\n\n";
  out += "  always @(posedge clk) begin\n";
  out += "    if (ce) begin\n";
  out += "      if (starting) begin  // the start, stepped once\n";
  out += first_assignments(s, "        ");
  out += "      end else begin\n";
  out += step_assignments(s, "        ");
  out += "      end\n";
  out += "    end\n";
  out += "  end\n\n";
  // While starting is high, hit still belongs to the time before the reset, so start_hit answers
  // for it.
  out += "  assign tick = ce & ~rst & (starting ? start_hit : hit);\n\n";
  return out;
}

std::string registers(const fast_view& s) {
  if (s.p.deferred_reset) return deferred_registers(s);
  std::string out;
  // period_sel has its own always block, so it must not be assigned in the reset or step branches
  // below.
  if (s.w > 0) out += period_sel_register(s);
  out += "  always @(posedge clk) begin\n";
  out += "    if (rst) begin\n";
  out += reset_assignments(s, "      ");
  out += "    end else if (ce) begin\n";
  out += step_assignments(s, "      ");
  out += "    end\n";
  out += "  end\n\n";
  // Gating with ce makes a tick last only for the enabled clock that ends the period, even if ce
  // stays low for long while hit waits; rst suppresses it at once.
  out += "  assign tick = ce & ~rst & hit;\n\n";
  return out;
}

// What the proof reads: bit m of probe_due is the prediction, tree and
// near together, that the end comes m enabled clocks from now.
std::string probe_assignments(const fast_view& s) {
  const fast::plan& p = s.p;
  std::string out = "  assign probe_state = state;\n";
  if (s.w > 0) out += "  assign probe_period_sel = period_sel;\n";
  if (!s.up) out += "  assign probe_loaded = loaded;\n";
  out += "  assign probe_due[0] = hit;\n";
  if (p.bit_zero_fix) out += "  assign probe_flip0 = flip0;\n";
  if (p.deferred_reset) out += "  assign probe_starting = starting;\n";
  for (unsigned m = 1; m <= s.span; ++m) {
    std::string tree;
    // A value m clocks from hit sits in level depth - 1 - m: with a depth of 3, join1 for m = 1
    // and part for m = 2. From m = depth on no level is left, so near stands alone.
    if (m < p.depth) tree = "(&" + level_name(p.depth - 1 - m) + ") | ";
    out += "  assign probe_due[" + decimal(m) + "] = " + tree + "near[" + decimal(m) + "];\n";
  }
  return out + "\n";
}

}  // namespace

// The sections are joined in order of declaration, constants and registers before wires before
// assignments. The closing `default_nettype wire restores the default for sources compiled after
// this module.
std::string verilog_fast_module(const hdl_design& d, bool probes) {
  const fast::plan p = fast::plan_for(d.design);
  const fast_view s{d, p};
  std::string out = comment_block(fast_module_header(d, p), "//");
  out += "\n`timescale 1ns / 1ps\n`default_nettype none\n\n";
  out += ports(s, probes);
  out += "\n";
  out += declarations(s);
  out += selections(s);
  out += registers(s);
  if (probes) out += probe_assignments(s);
  out += "endmodule\n\n`default_nettype wire\n";
  return out;
}

}  // namespace tapdiv::hdl
