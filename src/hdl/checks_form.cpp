// The header's promises as checks on the form: watches, assertions and
// covers, all from the design view.
#include "checks_form.hpp"

#include "short_cycles.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// What the checks see of one design: its register, ratios and the inputs.
struct view {
  const wide::design& design;
  unsigned n;
  std::size_t k;
  unsigned w;
  bool up;

  explicit view(const wide::design& d)
      : design(d), n(d.config.flip_flops), k(d.ratios.size()), w(select_width(d.ratios.size())),
        up(d.mode == counting_mode::up) {}

  expr state() const { return rtl::ref("state", n); }
  expr rst() const { return rtl::ref("rst", 1); }
  expr ce() const { return rtl::ref("ce", 1); }
  expr tick() const { return rtl::ref("tick", 1); }
  expr reset_seen() const { return rtl::ref("reset_seen", 1); }
  expr past_valid() const { return rtl::ref("past_valid", 1); }
  // The ratio of the period under way, by its index: the watch that
  // follows it, or 0 with one ratio.
  expr ratio() const { return k > 1 ? rtl::ref("ratio_under_way", w, true) : rtl::index_lit(0, 1); }
  // The index sel selects: sel, or 0 for a value past the last ratio.
  expr selected() const {
    if (k == 1) return rtl::index_lit(0, 1);
    const expr sel = rtl::ref("sel", w, true);
    return (std::size_t{1} << w) == k ? sel : rtl::below(sel, k);
  }

  // Pattern of the ratio at index, as literals chosen by the index.
  expr pattern_of(const expr& index) const {
    expr out = rtl::lit(design.patterns[0], n);
    for (std::size_t i = k; i-- > 1;)
      out = rtl::choose(rtl::equal(index, rtl::index_lit(i, index->width)), rtl::lit(design.patterns[i], n), out);
    return out;
  }
  // The state that ends the period of the ratio at index, and the one
  // that starts a period of it.
  expr end_of(const expr& index) const { return up ? pattern_of(index) : rtl::lit(0, n); }
  expr start_of(const expr& index) const { return up ? rtl::lit(0, n) : pattern_of(index); }
  // Whether the next enabled clock reloads: at the period's end, or in the
  // lock-up state of a recovering design.
  expr reloads() const {
    const expr at_end = rtl::equal(state(), end_of(ratio()));
    return design.lockup_state ? at_end | locked() : at_end;
  }
  expr locked() const { return rtl::equal(state(), rtl::lit(*design.lockup_state, n)); }
  // The header's step: every bit one place up, bit 0 fed with
  // parity(state & xors) ^ parity(inverts).
  expr stepped() const {
    const expr feedback = rtl::parity(state() & rtl::lit(design.config.xors, n)) ^
                          rtl::parity(rtl::lit(design.config.inverts, n));
    return rtl::concat({rtl::slice(state(), n - 2, 0), feedback});
  }
  // An enabled clock without reset, in the clock before this one.
  expr stepped_before() const {
    return past_valid() & rtl::past(reset_seen() & ce() & ~rst());
  }
};

// e in the clock before this one; a literal is the same in every clock.
expr before(const expr& e) { return e->kind == rtl::op::literal ? e : rtl::past(e); }

void add_watches(const view& v, rtl::module& m) {
  m.watches.push_back({.name = "past_valid",
                       .of = rtl::one_bit,
                       .initial = 0,
                       .step = rtl::bit_lit(true),
                       .comment = "high from the second clock on: $past has a clock to look at"});
  m.watches.push_back({.name = "reset_seen",
                       .of = rtl::one_bit,
                       .initial = 0,
                       .step = v.reset_seen() | v.rst(),
                       .comment = "high after the first clock with rst high"});
  if (v.k > 1)
    m.watches.push_back(
        {.name = "ratio_under_way",
         .of = rtl::bits(v.w),
         .initial = 0,
         .step = rtl::choose(v.rst() | (v.ce() & v.reloads()), v.selected(), v.ratio()),
         .comment = "the ratio sel chose at the start of the period under way"});
}

void add_assertions(const view& v, rtl::module& m) {
  m.assertions.push_back({.holds = ~v.tick() | v.ce(), .label = "tick_with_ce", .lead = {"tick only with ce,"}});
  m.assertions.push_back(
      {.holds = ~v.tick() | ~v.rst(), .label = "tick_not_in_reset", .lead = {"and never with rst high."}});
  m.assertions.push_back(
      {.guard = v.reset_seen(),
       .holds = rtl::equal(v.tick(), v.ce() & ~v.rst() & rtl::equal(v.state(), v.end_of(v.ratio()))),
       .label = "tick_at_end",
       .lead = {"After a reset, tick in each enabled clock in which the register holds", "the period's end."}});
  m.assertions.push_back(
      {.guard = v.stepped_before(),
       .holds = rtl::equal(v.state(), rtl::choose(before(v.reloads()), before(v.start_of(v.selected())),
                                                  before(v.stepped()))),
       .label = "steps_or_reloads",
       .lead = {"Each enabled clock steps the register by its feedback, or at the end",
                "of a period loads the start of the ratio sel selects."}});
  if (holds_period_sel(v.design))
    m.assertions.push_back({.guard = v.reset_seen(),
                            .holds = rtl::equal(rtl::ref("period_sel", v.w, true), v.ratio()),
                            .label = "period_sel_holds",
                            .lead = {"period_sel is the ratio of the period under way."}});
  const std::vector<std::uint64_t> stuck = stuck_states(v.design.config);
  for (std::size_t i = 0; i < stuck.size(); ++i)
    m.assertions.push_back(
        {.guard = v.reset_seen() & ~rtl::ref("start_override", 1),
         .holds = ~rtl::equal(v.state(), rtl::lit(stuck[i], v.n)),
         .label = "not_stuck_" + decimal(i),
         .lead = i > 0 ? std::vector<std::string>{}
                       : std::vector<std::string>{"After a reset (the test hook aside), never a state from which the",
                                                  "register cannot tick again."}});
  if (v.design.lockup_state)
    m.assertions.push_back({.guard = v.past_valid() & rtl::past(v.ce() & ~v.rst() & v.locked()),
                            .holds = ~v.locked(),
                            .label = "leaves_lockup",
                            .lead = {"From any state, the lock-up state is left on the next enabled clock."}});
}

void add_covers(const view& v, rtl::module& m) {
  m.covers.push_back({.guard = v.reset_seen(), .happens = v.tick(), .label = "ticks", .lead = {"A tick,"}});
  if (v.k > 1)
    m.covers.push_back({.guard = v.reset_seen(),
                        .happens = v.tick() & ~rtl::equal(v.selected(), v.ratio()),
                        .label = "sel_takes_effect",
                        .lead = {"and a tick that starts a period of another ratio than the last."}});
}

std::vector<std::string> header_lines(const view& v, const std::string& name) {
  std::vector<std::string> lines{
      "Checks (SystemVerilog assertions beside the RTL, at each rising edge of clk):",
      "  - tick is never high with ce low, nor with rst high;",
      "  - after the first reset: tick comes exactly when the register holds the",
      "    period's end; each enabled clock steps the register as above or, at the",
      "    end of a period, loads the start of the ratio sel selects then;",
  };
  if (holds_period_sel(v.design)) lines.push_back("    period_sel holds the ratio of the period under way;");
  lines.push_back("    the register never holds a state from which it cannot tick again");
  lines.push_back("    (unless the test hook loaded one);");
  if (v.design.lockup_state) lines.push_back("  - from any state, the lock-up state is left on the next enabled clock;");
  lines.push_back(v.k > 1 ? "  - covers: a tick, and a tick at which another ratio of sel takes effect."
                          : "  - cover: a tick.");
  lines.insert(lines.end(), {
      "past_valid and reset_seen take their first value from their declarations,",
      "which SystemVerilog sets before any process runs: nothing races at time zero.",
      "The checks are left out where SYNTHESIS is defined (synthesis in Yosys and",
      "most tools), and under Icarus (__ICARUS__), which has no $past, labels or",
      "cover: iverilog -g2012 runs the module without them.",
      "Run them in Verilator with the testbench (tapdiv-hdl --testbench, the same",
      "options), which stops at the first assertion that fails:",
      "  build: verilator --binary --timing --assert --top-module " + name + "_tb \\",
      "           " + name + ".sv " + name + "_tb.v",
      "  run:   ./obj_dir/V" + name + "_tb",
      "Prove them with Yosys and Z3 (base case, then induction):",
      "  yosys -p 'read_verilog -sv -formal " + name + ".sv; prep -top " + name + ";",
      "           async2sync; dffunmap; write_smt2 -wires " + name + ".smt2'",
      "  yosys-smtbmc -s z3 --unroll -t 4 " + name + ".smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t 4 " + name + ".smt2",
  });
  return lines;
}

}  // namespace

void add_compact_checks(const hdl_design& d, rtl::module& m) {
  const view v(d.design);
  add_watches(v, m);
  add_assertions(v, m);
  add_covers(v, m);
  const std::vector<std::string> lines = header_lines(v, d.name);
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

}  // namespace tapdiv::hdl
