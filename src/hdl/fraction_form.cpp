// The fractional compact divider's form. At each period start (a reset or
// the edge that takes a tick) the period's ratio comes from sel; when its
// value is the previous period's, the run goes on and the phase advances,
// else a new run starts from the ratio's first period, which is long.
#include "fraction_form.hpp"

#include <algorithm>

#include "form_parts.hpp"
#include "formal_fraction_form.hpp"
#include "fraction_phase.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct shape {
  unsigned n;  // flip flops of the register
  unsigned w;  // bits of sel
  std::size_t k;
  bool up;
};

std::vector<rtl::table_entry> pattern_entries(const hdl_design& d) {
  std::vector<rtl::table_entry> out;
  for (std::size_t i = 0; i < d.design.patterns.size(); ++i)
    out.push_back({d.design.patterns[i], "ratio " + ratio::fraction_text(d.fractions[i / 2]) + ", " +
                                             (i % 2 ? "long: " : "short: ") + decimal(d.design.ratios[i])});
  return out;
}

void add_tables(const hdl_design& d, const shape& s, rtl::module& m) {
  rtl::table patterns{.name = "patterns", .type_name = "pattern_table", .of = rtl::bits(s.n)};
  const std::vector<rtl::table_entry> all = pattern_entries(d);
  // Counting up a period ends at its ratio's short pattern: a long one
  // starts a step before zero.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (!s.up || i % 2 == 0) patterns.entries.push_back(all[i]);
  patterns.lead = {s.up ? "Each ratio's short period, which every period of the ratio ends with."
                        : "Each ratio's short and long period, entry 2 * sel + 1 the long one."};
  m.tables.push_back(std::move(patterns));
}

void add_ports(const shape& s, rtl::module& m) {
  m.ports.push_back({"clk", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"rst", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ce", rtl::direction::in, rtl::one_bit});
  if (s.w > 0) m.ports.push_back({"sel", rtl::direction::in, rtl::bits(s.w)});
  m.ports.push_back({"tick", rtl::direction::out, rtl::one_bit});
}

// Counting on from the period before: sel's ratio has its value.
expr add_same_run(const hdl_design& d, const shape& s, rtl::module& m) {
  const expr index = rtl::ref("sel_index", s.w, true);
  const expr period_sel = rtl::ref("period_sel", s.w, true);
  m.wires.push_back({.name = "sel_index",
                     .of = rtl::bits(s.w),
                     .value = rtl::below(rtl::ref("sel", s.w, true), s.k),
                     .lead = {"The ratio of the period that starts at this edge."},
                     .gap = true,
                     .note = "the ratio of a period that starts now"});
  const bool distinct = values_distinct(d.fractions);
  if (!distinct) {
    m.wires.push_back({.name = "sel_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", index, s.w), .gap = true});
    m.wires.push_back({.name = "period_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", period_sel, s.w)});
    m.tables.push_back(run_table(d.fractions));
  }
  m.wires.push_back(
      {.name = "same_run",
       .of = rtl::one_bit,
       .value = distinct ? rtl::equal(index, period_sel)
                         : rtl::equal(rtl::ref("sel_run", s.w, true), rtl::ref("period_run", s.w, true)),
       .lead = {"A run goes on while the ratio's value stays that of the period before."},
       .gap = distinct,
       .note = "the ratio's value is the period before's"});
  return rtl::ref("same_run", 1);
}

}  // namespace

void add_fraction_hook(const hdl_design& d, rtl::module& m) {
  const bool up = d.design.mode == counting_mode::up;
  m.parameter_lead = {
      "Test hook, for testbenches that start anywhere in a run: with",
      "@start_override@ set, reset loads the normal start XOR @start_state@ and",
      "starts the period that follows phase @start_phase@ in a run, as a tick",
      "that goes on with the run does: long when @start_phase@ is above Q - R - 1.",
      !up ? "Counting down the normal start is that period's pattern for sel."
      : d.style == hdl_style::fast ? "Counting up the normal start is zero, for either length."
                                   : "Counting up the normal start is zero, or before_zero for a long period.",
      "Designs leave all three at their defaults."};
  m.parameters.push_back({"start_phase", rtl::bits(phase_width(d.fractions)), 0, false});
}

bool values_distinct(const std::vector<ratio::value>& fractions) {
  for (std::size_t i = 0; i < fractions.size(); ++i)
    for (std::size_t j = i + 1; j < fractions.size(); ++j)
      if (fractions[i] == fractions[j]) return false;
  return true;
}

rtl::table run_table(const std::vector<ratio::value>& fractions) {
  rtl::table runs{.name = "runs", .type_name = "run_table", .of = rtl::bits(select_width(fractions.size())),
                  .lead = {"Each ratio's first index of the same value."}};
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const auto first = std::find(fractions.begin(), fractions.end(), fractions[i]) - fractions.begin();
    runs.entries.push_back({static_cast<std::uint64_t>(first), "ratio " + ratio::fraction_text(fractions[i])});
  }
  return runs;
}

rtl::module compact_fraction_form(const hdl_design& d, bool probes) {
  const shape s{d.design.config.flip_flops, select_width(d.fractions.size()), d.fractions.size(),
                d.design.mode == counting_mode::up};
  const wide::design& design = d.design;
  rtl::module m;
  m.name = d.name;
  m.header = module_header(d);
  add_hook(d.design, m);
  add_fraction_hook(d, m);
  add_ports(s, m);
  add_feedback_constants(design, m);
  m.constants.push_back(zero_constant(s.n));
  if (s.up)
    m.constants.push_back({.name = "before_zero", .of = rtl::bits(s.n),
                           .value = wide::state_after(design.config, design.config.cycle_length - 1),
                           .comment = "a long period's start, a step before zero"});
  add_tables(d, s, m);

  const expr state = rtl::ref("state", s.n);
  const expr zero = rtl::ref("zero", s.n);
  const expr at_end = rtl::ref("at_end", 1);
  const expr rst = rtl::ref("rst", 1);
  const expr reload = design.lockup_state ? at_end | rtl::ref("locked", 1) : at_end;
  const expr sel_index = s.k > 1 ? rtl::ref("sel_index", s.w, true) : expr{};
  const expr period_sel = s.k > 1 ? rtl::ref("period_sel", s.w, true) : expr{};
  // A period starts at a reset or at the edge that takes its tick (or
  // leaves the lock-up state); it goes on with the run when sel's ratio
  // has the value of the period before.
  expr continues = ~rst;
  if (design.lockup_state) continues = continues & ~rtl::ref("locked", 1);
  if (s.k > 1) continues = continues & add_same_run(d, s, m);
  // The proof's copy (probes) takes the fast style's unit, so that the two
  // units compare register by register.
  const phase_shape unit = phase_shape_for(d.fractions, design.lockup_state.has_value(), probes);
  const std::size_t unit_first = m.registers.size();
  const expr next_long = add_phase_unit(d, unit,
                                        {.starts = rst | rtl::group(rtl::ref("ce", 1) & reload),
                                         .ends = rtl::ref("ce", 1) & reload,
                                         .continues = continues,
                                         .new_index = sel_index,
                                         .period_index = period_sel,
                                         .hooked = rst & rtl::ref("start_override", 1),
                                         .hook_phase = rtl::ref("start_phase", phase_width(d.fractions), true),
                                         .whole_short = design.lockup_state && s.up},
                                        m);
  const std::vector<rtl::reg> unit_registers(m.registers.begin() + static_cast<std::ptrdiff_t>(unit_first),
                                             m.registers.end());
  // The index into patterns is a wire of its own: VHDL-93 selects only on
  // a name whose type is locally static. Reset has a start of its own, the
  // run's first, written with first_long rather than next_long (which is
  // first_long under rst): with one ratio synthesis then sees a constant
  // and resets the register with rst alone, keeping the period's end off
  // the flip flops' reset pins, whose routing is slow.
  const expr first_long = rtl::ref("first_long", 1);
  expr start, first_start;
  if (s.up) {
    m.wires.push_back({.name = "start", .of = rtl::bits(s.n), .value = rtl::choose(next_long, rtl::ref("before_zero", s.n), zero),
                       .lead = {"The state a period starts from: a long one a step before zero."}, .gap = true,
                       .note = "a period starts from"});
    first_start = rtl::choose(first_long, rtl::ref("before_zero", s.n), zero);
    m.wires.push_back({.name = "pattern", .of = rtl::bits(s.n),
                       .value = rtl::table_at("patterns", s.k > 1 ? period_sel : rtl::index_lit(0, 1), s.n),
                       .lead = {"The pattern that ends the period under way."}, .note = "ends the period under way"});
  } else {
    m.wires.push_back({.name = "start_index", .of = rtl::bits(s.w + 1),
                       .value = s.k > 1 ? rtl::concat({sel_index, next_long}) : rtl::concat({next_long}),
                       .lead = {"The pattern a period starts from: its ratio's long or short one."}, .gap = true});
    m.wires.push_back({.name = "start", .of = rtl::bits(s.n),
                       .value = rtl::table_at("patterns", rtl::ref("start_index", s.w + 1, true), s.n),
                       .note = "a period starts from"});
    m.wires.push_back({.name = "first_index", .of = rtl::bits(s.w + 1),
                       .value = s.k > 1 ? rtl::concat({sel_index, first_long}) : rtl::concat({first_long})});
    m.wires.push_back({.name = "first_start", .of = rtl::bits(s.n),
                       .value = rtl::table_at("patterns", rtl::ref("first_index", s.w + 1, true), s.n),
                       .note = "a run starts from"});
    first_start = rtl::ref("first_start", s.n);
  }
  start = rtl::ref("start", s.n);
  // Through the hook, next_long says whether the hook's period is long,
  // and the start is that period's, counting up too: a module that chose
  // the other length would start from another state.
  const expr hooked = start ^ rtl::ref("start_state", s.n);
  m.registers.insert(m.registers.begin(), {.name = "state",
                                           .of = rtl::bits(s.n),
                                           .reset = rtl::choose(rtl::ref("start_override", 1), hooked, first_start),
                                           .step = rtl::branch(reload, start, rtl::concat({rtl::slice(state, s.n - 2, 0),
                                                                                           rtl::ref("feedback", 1)}))});
  if (s.k > 1)
    m.registers.insert(m.registers.begin() + 1, {.name = "period_sel",
                                                 .of = rtl::bits(s.w),
                                                 .reset = sel_index,
                                                 .step = rtl::branch(reload, sel_index, period_sel),
                                                 .comment = "the ratio of the period under way"});
  m.wires.push_back({.name = "feedback", .of = rtl::one_bit, .value = feedback_of(state), .gap = true});
  m.wires.push_back({.name = "at_end", .of = rtl::one_bit, .value = rtl::equal(state, s.up ? rtl::ref("pattern", s.n) : zero)});
  if (design.lockup_state)
    m.wires.push_back({.name = "locked",
                       .of = rtl::one_bit,
                       .value = rtl::equal(state, rtl::lit(*design.lockup_state, s.n)),
                       .lead = {"The lock-up state: the step would keep it for good."},
                       .note = "in the lock-up state, which the step keeps"});
  m.outputs.push_back({.port = "tick", .value = rtl::ref("ce", 1) & ~rst & at_end});
  if (probes) {
    std::vector<std::pair<std::string, rtl::expr>> shown{{"probe_state", state}};
    if (s.k > 1) shown.emplace_back("probe_period_sel", period_sel);
    add_probe_ports(shown, m);
    add_phase_probes(unit_registers, {}, m);
  }
  return m;
}

}  // namespace tapdiv::hdl
