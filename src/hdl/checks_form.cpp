// The header's promises as checks on the form: watches, assertions and
// covers, all from the design view.
#include "checks_form.hpp"

#include <algorithm>
#include <bit>
#include <functional>

#include "cycle.hpp"
#include "fast_form.hpp"
#include "fast_fraction_form.hpp"
#include "fraction_form.hpp"
#include "fraction_phase.hpp"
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
  // A fractional design's ratios (ratio_value.hpp): each has a short and a
  // long pattern, design.patterns 2i and 2i + 1. Counting up the compact
  // style ends every period of a ratio at the short one (end_short); else
  // the watch long_under_way says which ends the period under way.
  const std::vector<ratio::value>* fractions = nullptr;
  bool end_short = false;
  // Where set, what ratio() and selected() give: the fast fractional
  // divider's period index, its ratio and whether the period is long.
  expr under_way = {};
  expr chosen = {};

  view(const wide::design& d, std::string reg_name)
      : design(d), reg(std::move(reg_name)), n(d.config.flip_flops), k(d.ratios.size()),
        w(select_width(d.ratios.size())), up(d.mode == counting_mode::up) {}
  view(const wide::design& d, const std::vector<ratio::value>& ratios, std::string reg_name)
      : design(d), reg(std::move(reg_name)), n(d.config.flip_flops), k(ratios.size()),
        w(select_width(ratios.size())), up(d.mode == counting_mode::up), fractions(&ratios) {}

  expr state() const { return rtl::ref(reg, n); }
  expr rst() const { return rtl::ref("rst", 1); }
  expr ce() const { return rtl::ref("ce", 1); }
  expr tick() const { return rtl::ref("tick", 1); }
  // After the first reset; a fractional design's checks of the rule also
  // need a test hook's start_phase to be a phase of the ratio it starts.
  expr after_reset = {};
  expr reset_seen() const { return after_reset ? after_reset : rtl::ref("reset_seen", 1); }
  // After the first reset, with the test hook off.
  expr unhooked() const { return rtl::ref("reset_seen", 1) & ~rtl::ref("start_override", 1); }
  expr past_valid() const { return rtl::ref("past_valid", 1); }
  // The ratio of the period under way, by its index: the watch that
  // follows it, or 0 with one ratio.
  expr ratio() const {
    if (under_way) return under_way;
    return k > 1 ? rtl::ref("ratio_under_way", w, true) : rtl::index_lit(0, 1);
  }
  // The index sel selects: sel, or 0 for a value past the last ratio.
  expr selected() const {
    if (chosen) return chosen;
    if (k == 1) return rtl::index_lit(0, 1);
    const expr sel = rtl::ref("sel", w, true);
    return (std::size_t{1} << w) == k ? sel : rtl::below(sel, k);
  }

  // One value per ratio, chosen by the index.
  expr by_ratio(const expr& index, const std::function<expr(std::size_t)>& of) const {
    expr out = of(0);
    for (std::size_t i = k; i-- > 1;) out = rtl::choose(rtl::equal(index, rtl::index_lit(i, index->width)), of(i), out);
    return out;
  }
  // Pattern of the ratio at index, as literals chosen by the index; of a
  // fractional design, its long one where long_one is 1.
  expr pattern_of(const expr& index, const expr& long_one) const {
    return by_ratio(index, [&](std::size_t i) {
      if (!fractions) return rtl::lit(design.patterns[i], n);
      const std::uint64_t short_one = design.patterns[2 * i], long_pattern = design.patterns[2 * i + 1];
      if (short_one == long_pattern || end_short) return rtl::lit(short_one, n);
      return rtl::group(rtl::choose(long_one, rtl::lit(long_pattern, n), rtl::lit(short_one, n)));
    });
  }
  expr pattern_of(const expr& index) const { return pattern_of(index, long_under_way()); }
  expr long_under_way() const { return rtl::ref("long_under_way", 1); }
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
                       .step = rtl::ref("reset_seen", 1) | v.rst(),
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

// period_sel holds index, the ratio of the period under way.
void add_period_sel_holds(const view& v, const expr& index, rtl::module& m) {
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = rtl::equal(rtl::ref("period_sel", v.w, true), index),
                          .label = "period_sel_holds",
                          .lead = {"period_sel is the ratio of the period under way."}});
}

// Never a stuck state after a reset without the test hook (which may load
// one), and a recovering design leaves its lock-up state at once.
void add_stuck_and_lockup_assertions(const view& v, rtl::module& m) {
  add_stuck_assertions(v, v.unhooked(), m);
  if (v.design.lockup_state)
    m.assertions.push_back({.guard = v.past_valid() & rtl::past(v.ce() & ~v.rst() & v.locked()),
                            .holds = ~v.locked(),
                            .label = "leaves_lockup",
                            .lead = {"From any state, the lock-up state is left on the next enabled clock."}});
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
  if (holds_period_sel(v.design)) add_period_sel_holds(v, v.ratio(), m);
  add_stuck_and_lockup_assertions(v, m);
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
  const rtl::module probed = d.fractions.empty() ? fast_form(d, p, true) : fast_fraction_form(d, p, true);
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


// A fractional design (ratio_value.hpp): the rule that picks each period,
// short or long, followed by two watches from the ratios' values alone.
// At each period start the phase before it is Q - 1 for a new run (the
// test hook's start_phase through it) and the phase after the period
// before otherwise; the period is long when adding R reaches Q, and the
// phase after it is that sum, less Q where it does. The phase unit's
// registers are then tied to the rule, digit by digit where the unit is
// pipelined, so that the induction closes.

std::uint64_t masked(std::uint64_t value, unsigned bits) {
  return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

using fraction_of = std::function<std::uint64_t(const ratio::value&)>;

std::uint64_t minus_q(const ratio::value& q) { return q.remainder - q.denominator; }
std::uint64_t remainder_of(const ratio::value& q) { return q.remainder; }
std::uint64_t wrap_at(const ratio::value& q) { return q.denominator - q.remainder; }
std::uint64_t last_phase(const ratio::value& q) { return q.denominator - 1; }

// The literal of each ratio's value that of gives, bits wide, by index.
expr by_fraction(const view& v, const expr& index, unsigned bits, const fraction_of& of) {
  const expr chosen =
      v.by_ratio(index, [&](std::size_t i) { return rtl::lit(masked(of((*v.fractions)[i]), bits), bits); });
  return v.k > 1 ? rtl::group(chosen) : chosen;
}

expr rule_phase(unsigned p) { return rtl::ref("rule_phase", p, true); }

// Whether the ratio sel selects has the value of the period under way's,
// so that a period starting now goes on with the run.
expr same_value(const view& v, const expr& under_way) {
  const std::vector<ratio::value>& q = *v.fractions;
  if (values_distinct(q)) return rtl::equal(v.selected(), under_way);
  const rtl::table runs = run_table(q);
  const auto first_of = [&](const expr& index) {
    return v.by_ratio(index, [&](std::size_t i) { return rtl::index_lit(runs.entries[i].value, v.w); });
  };
  return rtl::equal(first_of(v.selected()), first_of(under_way));
}

// A period of the ratio at index after the phase before it (bits wide),
// by the rule: whether it is long, and the phase after it.
struct rule_period {
  expr long_one;
  expr after;
};
rule_period by_rule(const view& v, unsigned bits, const expr& index, const expr& before) {
  const expr long_one = ~rtl::less(before, by_fraction(v, index, bits, wrap_at));
  const expr after = rtl::plus(before, rtl::choose(long_one, by_fraction(v, index, bits, minus_q),
                                                   by_fraction(v, index, bits, remainder_of)));
  return {long_one, after};
}

// The ratio index of the period under way of a fractional view (the fast
// style's view over the period lengths has its own ratio()).
expr fraction_under_way(const view& v) {
  return v.k > 1 ? rtl::ref("ratio_under_way", v.w, true) : rtl::index_lit(0, 1);
}

// A period starts at this edge: rst, or an enabled clock that reloads.
expr period_starts(const view& v) { return v.rst() | rtl::group(v.ce() & v.reloads()); }

// The watches long_under_way and rule_phase; returns whether the rule
// makes a period that starts at this edge long.
expr add_rule_watches(const view& v, unsigned p, rtl::module& m) {
  const expr sel = v.selected();
  expr new_run = v.rst();
  if (v.k > 1) new_run = new_run | ~same_value(v, fraction_under_way(v));
  if (v.design.lockup_state) new_run = new_run | v.locked();
  const expr run_start = rtl::choose(new_run, by_fraction(v, sel, p, last_phase), rule_phase(p));
  const expr before =
      rtl::choose(v.rst() & rtl::ref("start_override", 1), rtl::ref("start_phase", p, true), run_start);
  const auto [long_one, after] = by_rule(v, p, sel, before);
  m.watches.push_back({.name = "long_under_way",
                       .of = rtl::one_bit,
                       .initial = 0,
                       .step = rtl::choose(period_starts(v), long_one, v.long_under_way()),
                       .comment = "the rule makes the period under way the long one"});
  m.watches.push_back({.name = "rule_phase",
                       .of = rtl::bits(p),
                       .initial = 0,
                       .step = rtl::choose(period_starts(v), after, rule_phase(p)),
                       .comment = "the phase after the period under way, by the rule"});
  return long_one;
}

// Whether e (bits wide) is above each ratio's value of of, chosen by
// index; a value of all ones, which nothing is above, gives 0 (no
// comparison a lint calls constant).
expr above_fraction(const view& v, const expr& index, const expr& e, const fraction_of& of) {
  const unsigned bits = e->width;
  return rtl::group(v.by_ratio(index, [&](std::size_t i) {
    const std::uint64_t value = masked(of((*v.fractions)[i]), bits);
    return value == masked(UINT64_MAX, bits) ? rtl::bit_lit(false) : rtl::less(rtl::lit(value, bits), e);
  }));
}

// The test hook may start a ratio from a phase of another (its instances
// share sel with the testbench's others, and take the reset at any sel):
// from there on no rule applies. The watch hook_in_run says it did not;
// the guard after a reset with it, which is reset_seen where the hook is
// off (as in every design).
expr add_hook_watch(const view& v, unsigned p, rtl::module& m) {
  m.watches.push_back(
      {.name = "hook_in_run",
       .of = rtl::one_bit,
       .initial = 0,
       .step = rtl::choose(v.rst(), ~above_fraction(v, v.selected(), rtl::ref("start_phase", p, true), last_phase),
                           rtl::ref("hook_in_run", 1)),
       .comment = "the test hook's last reset started a run's phase of its ratio"});
  return rtl::ref("reset_seen", 1) & rtl::group(~rtl::ref("start_override", 1) | rtl::ref("hook_in_run", 1));
}

// Where every Q is 2 to the phase's width, no value of it is Q or more.
bool phase_can_pass_q(const view& v, unsigned p) {
  return !std::all_of(v.fractions->begin(), v.fractions->end(),
                      [p](const ratio::value& q) { return q.denominator - 1 == masked(UINT64_MAX, p); });
}

// The phase unit's registers that its checks read, by their names in the
// module (fraction_phase.hpp): the one place that ties the checks to the
// unit's inside. fresh names the register that says a run starts (the
// compact module's fresh, the fast one's run_fresh); digit_count is cw
// bits wide. The one-clock unit has only its phase.
struct unit_registers {
  expr phase = {}, digit_count = {}, begun = {}, fresh = {}, carry = {}, bound_carry = {}, long_after = {};
};
unit_registers unit_registers_of(const phase_shape& s, const std::string& fresh, unsigned cw) {
  if (!s.pipelined()) return {.phase = rtl::ref("phase", s.phase_bits, true)};
  return {.phase = rtl::ref("phase", s.width(), true),
          .digit_count = rtl::ref("digit_count", cw, true),
          .begun = rtl::ref("begun", 1),
          .fresh = rtl::ref(fresh, 1),
          .carry = rtl::ref("carry", 1),
          .bound_carry = rtl::ref("bound_carry", 1),
          .long_after = rtl::ref("long_after", 1)};
}

// The one-clock unit: its phase, stepped at each period start, is the
// rule's, and below its ratio's Q.
void add_one_clock_phase_assertions(const view& v, const phase_shape& s, rtl::module& m) {
  const unsigned p = s.phase_bits;
  const expr phase = unit_registers_of(s, "", 0).phase;
  const bool can_pass_q = phase_can_pass_q(v, p);
  m.assertions.push_back({.guard = v.reset_seen(),
                          .holds = rtl::equal(phase, rule_phase(p)),
                          .label = "phase_is_rule",
                          .lead = {can_pass_q ? "The phase after the period under way is the rule's,"
                                              : "The phase after the period under way is the rule's."}});
  if (can_pass_q)
    m.assertions.push_back(
        {.guard = v.reset_seen(),
         .holds = ~above_fraction(v, fraction_under_way(v), phase, last_phase),
         .label = "phase_below_q",
         .lead = {"and below the denominator Q of its ratio."}});
}

// The pipelined unit (fraction_phase.hpp), after a period's start edge:
// begun for a clock, then digit_count 0 to L - 1 (pass 1: the carry of
// phase + R - Q, the register turning a digit a clock), L to 2L - 1 (pass
// 2: phase + R or + R - Q written a digit a clock, long_after set), then
// 2L, done. In terms of the rule's phase P of the period under way and N
// of the next period of its run, after i digits of a pass the register
// holds, turned right by i digits, N's low i digits (pass 2; P's in pass 1)
// above P's other digits; the carry is that of those low i digits.
struct pipelined_view {
  const view& v;
  const phase_shape& s;
  unsigned p = s.phase_bits, wide = s.width(), dg = s.digit_bits, digits = s.digits;
  unsigned cw = static_cast<unsigned>(std::countr_zero(s.digits)) + 2;
  unit_registers r;

  pipelined_view(const view& of, const phase_shape& shape, const std::string& fresh)
      : v(of), s(shape), r(unit_registers_of(shape, fresh, cw)) {}
  expr ratio() const { return fraction_under_way(v); }
  expr count() const { return r.digit_count; }
  expr count_is(std::uint64_t i) const { return rtl::equal(count(), rtl::lit(i, cw)); }
  expr begun() const { return r.begun; }
  expr clocks() const { return rtl::ref("period_clocks", cw, true); }
  // P's low bits (1 to wide), zero above the phase's own bits.
  expr low(unsigned bits) const {
    if (bits == p) return rule_phase(p);
    if (bits < p) return rtl::slice(rule_phase(p), bits - 1, 0);
    return rtl::concat({rtl::lit(0, bits - p), rule_phase(p)});
  }
  // P's bits from `from` (1 to wide - 1) up.
  expr high(unsigned from) const {
    if (from >= p) return rtl::lit(0, wide - from);
    const expr part = rtl::slice(rule_phase(p), p - 1, from);
    return wide > p ? rtl::concat({rtl::lit(0, wide - p), part}) : part;
  }
  // Whether the run's next period is long: P >= Q - R.
  expr long_next() const { return ~rtl::less(low(wide), by_fraction(v, ratio(), wide, wrap_at)); }
  // The low bits of what pass 2 adds: R - Q where the next period is long, else R.
  expr step_low(unsigned bits) const {
    return rtl::choose(long_next(), by_fraction(v, ratio(), bits, minus_q), by_fraction(v, ratio(), bits, remainder_of));
  }
  expr next_low(unsigned bits) const { return rtl::plus(low(bits), step_low(bits)); }
  // The register after i edges of the work (0 to 2L).
  expr phase_after(unsigned i) const {
    if (i == 2 * digits) return next_low(wide);
    const unsigned turned = (i % digits) * dg;
    if (turned == 0) return low(wide);
    return rtl::concat({i < digits ? low(turned) : next_low(turned), high(turned)});
  }
  // The carry out of P's low bits plus the low bits of of.
  expr carry_of(unsigned bits, const fraction_of& of) const {
    return rtl::group(v.by_ratio(ratio(), [&](std::size_t r) {
      const std::uint64_t added = masked(of((*v.fractions)[r]), bits);
      if (added == 0) return rtl::bit_lit(false);
      return ~rtl::less(low(bits), rtl::lit((std::uint64_t{1} << bits) - added, bits));
    }));
  }
  expr carry_after(unsigned i) const {
    const unsigned bits = (i % digits) * dg;
    if (i < digits) return carry_of(bits, minus_q);
    return rtl::choose(long_next(), carry_of(bits, minus_q), carry_of(bits, remainder_of));
  }
  // Pass 1's range check of a recovering unit: P's low bits are above Q - 1's.
  expr above_last(unsigned bits) const { return above_fraction(v, ratio(), low(bits), last_phase); }
  // One value per edge of the work, chosen by digit_count, of(i) for the
  // edges in `edges`, otherwise where none is.
  expr by_count(const std::vector<unsigned>& edges, const std::function<expr(unsigned)>& of, expr otherwise) const {
    for (auto i = edges.rbegin(); i != edges.rend(); ++i) otherwise = rtl::choose(count_is(*i), of(*i), otherwise);
    return otherwise;
  }
};

// The states of the period under way's first 2L enabled clocks, which the
// watch period_clocks counts: each ratio's start stepped that many times.
expr period_walk(const view& v, const pipelined_view& u, bool compact) {
  const wide::configuration& c = v.design.config;
  const unsigned clocks = 2 * u.digits;
  const auto walk_from = [&](std::uint64_t state) {
    std::vector<std::uint64_t> states;
    for (unsigned e = 0; e < clocks; ++e, state = next_state(wide::step_of(c), state)) states.push_back(state);
    expr out = rtl::lit(states.back(), v.n);
    for (unsigned e = clocks - 1; e-- > 0;) out = rtl::choose(rtl::equal(u.clocks(), rtl::lit(e, u.cw)), rtl::lit(states[e], v.n), out);
    return rtl::group(out);
  };
  const std::uint64_t before_zero = wide::state_after(c, c.cycle_length - 1);
  return v.by_ratio(u.ratio(), [&](std::size_t r) {
    const auto start = [&](bool long_one) {
      if (!v.up) return v.design.patterns[2 * r + (long_one ? 1 : 0)];
      return compact && long_one ? before_zero : std::uint64_t{0};
    };
    if (!(*v.fractions)[r].fractional()) return walk_from(start(false));
    return rtl::group(rtl::choose(v.long_under_way(), walk_from(start(true)), walk_from(start(false))));
  });
}

void add_pipelined_phase_assertions(const view& v, const phase_shape& s, const std::string& fresh, bool compact,
                                    rtl::module& m) {
  const pipelined_view u(v, s, fresh);
  const unsigned l = u.digits;
  m.watches.push_back(
      {.name = "period_clocks",
       .of = rtl::bits(u.cw),
       .initial = 0,
       .step = rtl::choose(period_starts(v), rtl::lit(0, u.cw),
                           rtl::choose(v.ce() & rtl::less(u.clocks(), rtl::lit(2 * l, u.cw)),
                                       rtl::plus(u.clocks(), rtl::lit(1, u.cw)), u.clocks())),
       .comment = "enabled clocks since the period under way started, up to 2L"});
  const expr seen = v.reset_seen();
  const expr begun = u.begun(), working = seen & ~begun;
  m.assertions.push_back({.guard = v.unhooked() & rtl::less(u.clocks(), rtl::lit(2 * l, u.cw)),
                          .holds = rtl::equal(v.state(), period_walk(v, u, compact)),
                          .label = "period_walk",
                          .lead = {"In its first 2L enabled clocks (L = " + decimal(l) + " digits) the period's register",
                                   "is its start stepped that many times (the test hook aside),"}});
  m.assertions.push_back({.guard = seen & begun,
                          .holds = rtl::equal(u.clocks(), rtl::lit(0, u.cw)),
                          .label = "work_starts",
                          .lead = {"and the phase unit begins as the period does,"}});
  m.assertions.push_back({.guard = working,
                          .holds = rtl::less(u.count(), rtl::lit(2 * l + 1, u.cw)) &
                                   ~rtl::less(rtl::plus(u.count(), rtl::lit(1, u.cw)), u.clocks()),
                          .label = "work_ahead",
                          .lead = {"then takes a digit a clock, never behind the enabled clocks, and",
                                   "holds digit_count at 2L once done."}});
  std::vector<unsigned> edges;
  for (unsigned i = 0; i < 2 * l; ++i) edges.push_back(i);
  m.assertions.push_back(
      {.guard = seen & ~(begun & u.r.fresh),
       .holds = rtl::equal(u.r.phase,
                           rtl::choose(begun, u.low(u.wide),
                                       u.by_count(edges, [&](unsigned i) { return u.phase_after(i); }, u.phase_after(2 * l)))),
       .label = "phase_in_work",
       .lead = {"Unless a run restarts it, the phase is the rule's P of the period under",
                "way until the work, and N of the run's next period after it; after i",
                "digits of a pass it holds, turned right by i digits, the low i digits of",
                "N (pass 2) or P (pass 1) above P's others,"}});
  if (l > 1) {
    std::vector<unsigned> middle;
    for (unsigned i = 1; i < 2 * l; ++i)
      if (i != l) middle.push_back(i);
    m.assertions.push_back(
        {.guard = working,
         .holds = u.by_count(middle, [&](unsigned i) { return rtl::equal(u.r.carry, u.carry_after(i)); },
                             rtl::bit_lit(true)),
         .label = "carry_in_work",
         .lead = {"carry is the carry out of those low digits of P + R - Q (pass 1) or of",
                  "what pass 2 adds,"}});
    if (s.recovering) {
      std::vector<unsigned> first;
      for (unsigned i = 1; i < l; ++i) first.push_back(i);
      m.assertions.push_back(
          {.guard = working,
           .holds = u.by_count(first, [&](unsigned i) { return rtl::equal(u.r.bound_carry, u.above_last(i * u.dg)); },
                               rtl::bit_lit(true)),
           .label = "bound_carry_in_work",
           .lead = {"bound_carry, in pass 1, whether those low digits of P are above Q - 1's,"}});
    }
  }
  m.assertions.push_back({.guard = working & ~rtl::less(u.count(), rtl::lit(l, u.cw)),
                          .holds = rtl::equal(u.r.long_after, u.long_next()),
                          .label = "long_after_in_work",
                          .lead = {"and from pass 2 on long_after is the rule's choice of the run's next",
                                   "period."}});
  if (phase_can_pass_q(v, u.p))
    m.assertions.push_back({.guard = seen,
                            .holds = ~above_fraction(v, u.ratio(), rule_phase(u.p), last_phase),
                            .label = "rule_phase_below_q",
                            .lead = {"The rule's phase is below the denominator Q of its ratio."}});
}

// The phase unit's assertions, by its build.
void add_phase_assertions(const view& v, const phase_shape& s, const std::string& fresh, bool compact, rtl::module& m) {
  if (s.pipelined()) add_pipelined_phase_assertions(v, s, fresh, compact, m);
  else add_one_clock_phase_assertions(v, s, m);
}

// Several ratios that do not fill sel: the index held is one of them.
void add_in_range(const view& v, const expr& index, std::string label, rtl::module& m) {
  if (v.k > 1 && (std::size_t{1} << v.w) != v.k)
    m.assertions.push_back({.guard = v.reset_seen(),
                            .holds = rtl::less(index, rtl::index_lit(v.k, v.w)),
                            .label = std::move(label),
                            .lead = {"The period under way is of one of the ratios."}});
}

void add_fraction_assertions(const view& v, const phase_shape& s, const expr& starting_long, rtl::module& m) {
  add_tick_assertions(v, m);
  const wide::configuration& c = v.design.config;
  const expr start = v.up ? rtl::choose(starting_long, rtl::lit(wide::state_after(c, c.cycle_length - 1), v.n), rtl::lit(0, v.n))
                          : v.pattern_of(v.selected(), starting_long);
  m.assertions.push_back(
      {.guard = v.stepped_before(),
       .holds = rtl::equal(v.state(), rtl::past(rtl::choose(v.reloads(), start, v.stepped()))),
       .label = "steps_or_reloads",
       .lead = {"Each enabled clock steps the register by its feedback, or at the end",
                v.up ? "of a period loads the next one's start: zero, or for a long one the"
                     : "of a period loads the next one's start: the short or the long",
                v.up ? "state a step before zero, as the rule says." : "pattern of the ratio sel selects, as the rule says."}});
  if (v.k > 1) add_period_sel_holds(v, fraction_under_way(v), m);
  add_in_range(v, fraction_under_way(v), "ratio_in_range", m);
  add_phase_assertions(v, s, "fresh", true, m);
  add_stuck_and_lockup_assertions(v, m);
}

void add_fraction_covers(const view& v, rtl::module& m) {
  m.covers.push_back({.guard = v.reset_seen(),
                      .happens = v.tick() & v.long_under_way(),
                      .label = "long_period_ends",
                      .lead = {"The end of a long period, of a short one,"}});
  m.covers.push_back({.guard = v.reset_seen(), .happens = v.tick() & ~v.long_under_way(), .label = "short_period_ends"});
  if (v.k > 1)
    m.covers.push_back({.guard = v.reset_seen(),
                        .happens = v.tick() & ~rtl::equal(v.selected(), fraction_under_way(v)),
                        .label = "sel_takes_effect",
                        .lead = {"and a tick that starts a period of another ratio than the last."}});
}

// The header's lines on the phase unit's checks.
std::vector<std::string> phase_header_lines(const phase_shape& s) {
  if (!s.pipelined())
    return {"    the phase unit's phase is the rule's (below the ratio's Q);"};
  std::vector<std::string> lines{
      "    the pipelined phase unit keeps pace: in a period's first 2L enabled",
      "    clocks (L = " + decimal(s.digits) + " digits) the register is its start stepped that many",
      "    times, and the unit's digit_count is never behind them; until its",
      "    work the phase is the rule's P of the period under way, after it N of",
      "    the run's next period, and after i digits of a pass the register holds,",
      "    turned right by i digits, the low i digits of N (pass 2) or P (pass 1)",
      "    above P's others; carry is the carry out of those low digits,",
  };
  if (s.recovering && s.digits > 1) lines.push_back("    bound_carry their range check,");
  lines.push_back("    and from pass 2 on long_after is the rule's choice of the next period;");
  return lines;
}

// The header's lines on a fractional design's checks: what both styles
// check of the rule, around the style's own (from "tick comes exactly").
std::vector<std::string> rule_header_lines(const view& v, const phase_shape& s, const std::string& name,
                                           const std::vector<std::string>& own) {
  std::vector<std::string> lines{
      "Checks (SystemVerilog assertions beside the RTL, at each rising edge of clk):",
      "  - tick is never high with ce low, nor with rst high;",
      "  - after the first reset, by the rule above, which the watches",
      "    long_under_way and rule_phase follow from the ratios' values alone:",
      "    each period is the short or the long one as the phase says, and tick",
  };
  lines.insert(lines.end(), own.begin(), own.end());
  const std::vector<std::string> unit = phase_header_lines(s);
  lines.insert(lines.end(), unit.begin(), unit.end());
  lines.push_back("    the register never holds a state from which it cannot tick again");
  lines.push_back("    (unless the test hook loaded one); with the test hook on, all this from");
  lines.push_back("    a reset whose START_PHASE is below the Q of the ratio sel selects;");
  if (v.design.lockup_state) lines.push_back("  - from any state, the lock-up state is left on the next enabled clock;");
  lines.push_back(v.k > 1 ? "  - covers: the end of a long and of a short period, and a tick at which"
                          : "  - covers: the end of a long and of a short period.");
  if (v.k > 1) lines.push_back("    another ratio of sel takes effect.");
  const std::vector<std::string> running = running_lines(name);
  lines.insert(lines.end(), running.begin(), running.end());
  return lines;
}

std::vector<std::string> fraction_header_lines(const view& v, const phase_shape& s, const std::string& name) {
  std::vector<std::string> own{
      "    comes exactly when the register holds its end; each enabled clock",
      "    steps the register as above or, at the end of a period, loads the",
      v.up ? "    start of the next (zero, or the state before it for a long one);"
           : "    start of the next: the short or long pattern of the ratio sel selects;",
  };
  if (v.k > 1) own.push_back("    period_sel holds the ratio of the period under way;");
  return rule_header_lines(v, s, name, own);
}

std::vector<std::string> fast_fraction_header_lines(const view& vf, const phase_shape& s, const std::string& name) {
  return rule_header_lines(vf, s, name, {
      "    comes exactly when the compact style's register, which the watch",
      "    model_state follows (stepping as above and reloading at the end of",
      "    each period), holds its end;",
      std::string("    the register is that one") + (vf.up ? ";" : ", but in the stepped zero that starts a period;"),
      "    period_sel holds the period under way: its ratio and, in bit 0, whether",
      "    it is long; each stage of the pipeline predicts exactly the end that",
      "    comes that many enabled clocks later;",
  });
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

namespace tapdiv::hdl {

void add_fraction_checks(const hdl_design& d, rtl::module& m) {
  view v(d.design, d.fractions, "state");
  v.end_short = v.up;
  const phase_shape s = phase_shape_for(d.fractions, d.design.lockup_state.has_value(), false);
  add_watches(v, true, m);
  const expr starting_long = add_rule_watches(v, s.phase_bits, m);
  v.after_reset = add_hook_watch(v, s.phase_bits, m);
  add_fraction_assertions(v, s, starting_long, m);
  add_fraction_covers(v, m);
  const std::vector<std::string> lines = fraction_header_lines(v, s, d.name);
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

// The fast fractional divider is the fast divider of the period lengths,
// whose period index (ratio, and long in bit 0) the rule chooses: its
// checks are the fast style's over that index, and the phase unit's.
void add_fast_fraction_checks(const hdl_design& d, const fast::plan& p, rtl::module& m) {
  view vf(d.design, d.fractions, "model_state");
  const phase_shape s = phase_shape_for(d.fractions, false, d.serial_phase);
  add_watches(vf, false, m);
  const expr starting_long = add_rule_watches(vf, s.phase_bits, m);
  vf.after_reset = add_hook_watch(vf, s.phase_bits, m);
  view vi(d.design, "model_state");
  vi.after_reset = vf.after_reset;
  vi.chosen = vf.k > 1 ? rtl::concat({vf.selected(), starting_long}) : rtl::concat({starting_long});
  vi.under_way = vf.k > 1 ? rtl::concat({fraction_under_way(vf), vf.long_under_way()}) : rtl::concat({vf.long_under_way()});
  add_model(vi, m);
  add_fast_assertions(vi, d, p, m);
  add_in_range(vf, fraction_under_way(vf), "ratio_in_range", m);
  add_phase_assertions(vf, s, "run_fresh", false, m);
  add_fraction_covers(vf, m);
  std::vector<std::string> lines{
      "This module takes the pipelined phase unit and a reset that reaches every",
      "register, whose invariants the checks state; the Verilog and VHDL modules",
      "may take the serial unit and a deferred reset, which give the same periods",
      "clock for clock but cost other flip flops."};
  const std::vector<std::string> rule = fast_fraction_header_lines(vf, s, d.name);
  lines.insert(lines.end(), rule.begin(), rule.end());
  m.header.insert(m.header.end(), lines.begin(), lines.end());
}

}  // namespace tapdiv::hdl
