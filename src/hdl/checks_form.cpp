// The header's promises as checks on the form: watches, assertions and
// covers, all from the design view.
#include "checks_form.hpp"

#include "fast_form.hpp"
#include "short_cycles.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// What the checks see of one design: its register (the module's own, or
// the compact register that a watch models beside the fast style's), its
// ratios and the inputs.
struct view {
  const wide::design& design;
  std::string reg;
  unsigned n;
  std::size_t k;
  unsigned w;
  bool up;

  view(const wide::design& d, std::string reg_name)
      : design(d), reg(std::move(reg_name)), n(d.config.flip_flops), k(d.ratios.size()),
        w(select_width(d.ratios.size())), up(d.mode == counting_mode::up) {}

  expr state() const { return rtl::ref(reg, n); }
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
  // The clock before this one was an enabled clock without reset, after
  // the first reset.
  expr stepped_before() const {
    return past_valid() & rtl::past(reset_seen() & ce() & ~rst());
  }
};

// e in the clock before this one; a literal is the same in every clock.
expr before(const expr& e) { return e->kind == rtl::op::literal ? e : rtl::past(e); }

// past_valid where the checks read the clock before (with $past).
void add_watches(const view& v, bool past, rtl::module& m) {
  if (past)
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

// tick only with ce, never with rst, and after a reset exactly when the
// register (of v) holds the period's end.
void add_tick_assertions(const view& v, rtl::module& m) {
  m.assertions.push_back({.holds = ~v.tick() | v.ce(), .label = "tick_with_ce", .lead = {"tick only with ce,"}});
  m.assertions.push_back(
      {.holds = ~v.tick() | ~v.rst(), .label = "tick_not_in_reset", .lead = {"and never with rst high."}});
  m.assertions.push_back(
      {.guard = v.reset_seen(),
       .holds = rtl::equal(v.tick(), v.ce() & ~v.rst() & rtl::equal(v.state(), v.end_of(v.ratio()))),
       .label = "tick_at_end",
       .lead = {"After a reset, tick in each enabled clock in which the " + v.reg + " holds",
                "the period's end."}});
}

// After a reset (the test hook aside), never a state from which the
// register can never tick again.
void add_stuck_assertions(const view& v, const expr& guard, rtl::module& m) {
  const std::vector<std::uint64_t> stuck = stuck_states(v.design.config);
  for (std::size_t i = 0; i < stuck.size(); ++i)
    m.assertions.push_back(
        {.guard = guard,
         .holds = ~rtl::equal(rtl::ref("state", v.n), rtl::lit(stuck[i], v.n)),
         .label = "not_stuck_" + decimal(i),
         .lead = i > 0 ? std::vector<std::string>{}
                       : std::vector<std::string>{"After a reset (the test hook aside), never a state from which the",
                                                  "register cannot tick again."}});
}

void add_assertions(const view& v, rtl::module& m) {
  add_tick_assertions(v, m);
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
  add_stuck_assertions(v, v.reset_seen() & ~rtl::ref("start_override", 1), m);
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

// How the checks are left out, how they start and how to run them.
std::vector<std::string> running_lines(const std::string& name) {
  std::vector<std::string> lines = how_checks_run(name);
  lines.insert(lines.end(), {
      "Prove them with Yosys and Z3 (base case, then induction):",
      "  yosys -p 'read_verilog -sv -formal " + name + ".sv; prep -top " + name + ";",
      "           async2sync; dffunmap; write_smt2 -wires " + name + ".smt2'",
      "  yosys-smtbmc -s z3 --unroll -t 4 " + name + ".smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t 4 " + name + ".smt2",
  });
  return lines;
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
  const std::vector<std::string> running = running_lines(name);
  lines.insert(lines.end(), running.begin(), running.end());
  return lines;
}

// The fast style: its register is the compact one, which a watch models,
// but in the stepped zero that starts a period counting down, and between
// a deferred reset and the first enabled clock after it; each stage of the
// pipeline predicts exactly the end that comes that many enabled clocks
// later. These are also the invariants that make the proof inductive.

// The compact register that the watch model_state models: what reset
// loads (the hook included) and how each enabled clock steps or reloads it.
void add_model(const view& v, rtl::module& m) {
  const expr start_state = rtl::ref("start_state", v.n);
  const expr hooked = v.up ? start_state : v.pattern_of(v.selected()) ^ start_state;
  const expr reset = rtl::choose(rtl::ref("start_override", 1), hooked, v.start_of(v.selected()));
  const expr enabled = rtl::choose(v.reloads(), v.start_of(v.selected()), v.stepped());
  m.watches.push_back({.name = v.reg,
                       .of = rtl::bits(v.n),
                       .initial = 0,
                       .step = rtl::choose(v.rst(), reset, rtl::choose(v.ce(), enabled, v.state())),
                       .comment = "the compact style's register, which this one must match"});
}

// What the fast module's registers predict: bit m, that the period ends m
// enabled clocks from now (the tree and near; m = 0 is hit), as its form
// shows them on probe_due.
expr probe_value(const hdl_design& d, const fast::plan& p, const std::string& port) {
  const rtl::module probed = fast_form(d, p, true);
  for (const rtl::output& o : probed.outputs)
    if (o.port == port) return o.value;
  return nullptr;
}

std::vector<expr> predictions(const hdl_design& d, const fast::plan& p) { return probe_value(d, p, "probe_due")->args; }

// Bit r of bits, chosen by index among k ratios.
expr bit_by_ratio(const view& v, std::uint64_t bits, const expr& index) {
  expr out = rtl::bit_lit((bits & 1u) != 0);
  for (std::size_t r = v.k; r-- > 1;)
    out = rtl::choose(rtl::equal(index, rtl::index_lit(r, index->width)), rtl::bit_lit(((bits >> r) & 1u) != 0), out);
  return out;
}

void add_fast_assertions(const view& v, const hdl_design& d, const fast::plan& p, rtl::module& m) {
  add_tick_assertions(v, m);
  const expr override_ = rtl::ref("start_override", 1);
  const expr state = rtl::ref("state", v.n);
  const expr loaded = rtl::ref("loaded", 1);
  const expr period_sel = v.w > 0 ? rtl::ref("period_sel", v.w, true) : rtl::index_lit(0, 1);
  // Out of a deferred reset: the first enabled clock after it has come.
  const expr running = p.deferred_reset ? v.reset_seen() & ~rtl::ref("starting", 1) : v.reset_seen();
  if (p.deferred_reset)
    m.assertions.push_back({.guard = v.reset_seen() & rtl::ref("starting", 1) & ~override_,
                            .holds = rtl::equal(v.state(), v.start_of(rtl::index_lit(0, 1))),
                            .label = "waits_at_start",
                            .lead = {"Until the first enabled clock after reset, the compact register waits",
                                     "at its start."}});
  m.assertions.push_back(
      {.guard = running,
       .holds = rtl::equal(state, v.up ? v.state() : rtl::choose(loaded, rtl::lit(p.stepped_zero, v.n), v.state())),
       .label = "follows_model",
       .lead = {v.up ? "The register is the compact one."
                     : "The register is the compact one, but in the stepped zero that starts a period."}});
  if (!v.up)
    m.assertions.push_back({.guard = running,
                            .holds = ~loaded | rtl::equal(v.state(), v.pattern_of(period_sel)),
                            .label = "loaded_at_start",
                            .lead = {"loaded only at the start of a period, whose pattern period_sel picks."}});
  if (v.w > 0)
    m.assertions.push_back({.guard = running,
                            .holds = rtl::equal(period_sel, v.ratio()),
                            .label = "period_sel_holds",
                            .lead = {"period_sel is the ratio of the period under way."}});
  if (p.bit_zero_fix)
    m.assertions.push_back({.guard = running,
                            .holds = rtl::equal(rtl::ref("flip0", 1), loaded & bit_by_ratio(v, p.bit0_flips, period_sel)),
                            .label = "flip0_holds",
                            .lead = {"flip0 holds bit 0 of the first flip of the period's ratio."}});
  if (p.starting_copies > 0)
    m.assertions.push_back({.guard = v.reset_seen(),
                            .holds = probe_value(d, p, "probe_starting_agree"),
                            .label = "starting_copies_agree",
                            .lead = {"Each copy of starting equals starting."}});
  if (p.flag_copies() + p.select_copies() > 0)
    m.assertions.push_back({.guard = running,
                            .holds = probe_value(d, p, "probe_copies_agree"),
                            .label = "copies_agree",
                            .lead = {"Each copy that bounds the fan-out holds the value of what it copies."}});
  const std::vector<expr> due = predictions(d, p);
  for (unsigned clocks = 0; clocks < due.size(); ++clocks) {
    const expr ahead = clocks == 0 ? v.state() : rtl::call("ahead", {v.state(), rtl::number(clocks)}, v.n);
    const expr ends = rtl::equal(ahead, v.end_of(v.ratio()));
    m.assertions.push_back(
        {.guard = running,
         .holds = rtl::equal(due[clocks], clocks < p.depth ? ends : loaded & ends),
         .label = "predicts_" + decimal(clocks),
         .lead = clocks > 0 ? std::vector<std::string>{}
                            : std::vector<std::string>{"Each stage predicts exactly the end that comes that many enabled",
                                                       "clocks later (hit: now)."}});
  }
  add_stuck_assertions(v, running & ~override_, m);
}

std::vector<std::string> fast_header_lines(const view& v, const fast::plan& p, const std::string& name) {
  std::vector<std::string> lines{
      "Checks (SystemVerilog assertions beside the RTL, at each rising edge of clk):",
      "  - tick is never high with ce low, nor with rst high;",
      "  - after the first reset: tick comes exactly when the compact style's",
      "    register, which the watch model_state follows (stepping as above and",
      "    reloading at the end of each period), holds the period's end;",
      std::string("    the register is that one") + (v.up ? "" : ", but in the stepped zero that starts a period") +
          (p.deferred_reset ? ", from the first enabled clock after reset on;" : ";"),
  };
  if (v.k > 1) lines.push_back("    period_sel holds the ratio of the period under way;");
  if (p.flag_copies() + p.select_copies() + p.starting_copies > 0)
    lines.push_back("    each copy that bounds the fan-out holds the value of what it copies;");
  lines.insert(lines.end(), {
      "    each stage of the pipeline predicts exactly the end that comes that",
      "    many enabled clocks later; the register never holds a state from which",
      "    it cannot tick again (unless the test hook loaded one);",
      v.k > 1 ? "  - covers: a tick, and a tick at which another ratio of sel takes effect."
              : "  - cover: a tick.",
  });
  const std::vector<std::string> running = running_lines(name);
  lines.insert(lines.end(), running.begin(), running.end());
  return lines;
}

}  // namespace

std::vector<std::string> how_checks_run(const std::string& name) {
  return {
      "The watches take their first value from their declarations, which",
      "SystemVerilog sets before any process runs: nothing races at time zero.",
      "The checks are left out where SYNTHESIS is defined (synthesis in Yosys and",
      "most tools), and under Icarus (__ICARUS__), which has no $past, labels or",
      "cover: iverilog -g2012 runs the module without them.",
      "Run them in Verilator with the testbench (tapdiv-hdl --testbench, the same",
      "options), which stops at the first assertion that fails:",
      "  build: verilator --binary --timing --assert --top-module " + name + "_tb \\",
      "           " + name + ".sv " + name + "_tb.v",
      "  run:   ./obj_dir/V" + name + "_tb",
  };
}

void add_fast_checks(const hdl_design& d, const fast::plan& p, rtl::module& m) {
  const view v(d.design, "model_state");
  add_watches(v, false, m);
  add_model(v, m);
  add_fast_assertions(v, d, p, m);
  add_covers(v, m);
  const std::vector<std::string> lines = fast_header_lines(v, p, d.name);
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

void add_compact_checks(const hdl_design& d, rtl::module& m) {
  const view v(d.design, "state");
  add_watches(v, true, m);
  add_assertions(v, m);
  add_covers(v, m);
  const std::vector<std::string> lines = header_lines(v, d.name);
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

}  // namespace tapdiv::hdl
