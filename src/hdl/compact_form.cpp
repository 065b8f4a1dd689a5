// The compact divider's form: every value from the design view.
#include "compact_form.hpp"

#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// Entry i must stay the pattern of ratio i, since compact_form indexes this table directly by
// period_sel or sel. The ratio goes in only as the entry's text.
std::vector<rtl::table_entry> pattern_entries(const wide::design& design) {
  std::vector<rtl::table_entry> out;
  for (std::size_t i = 0; i < design.patterns.size(); ++i)
    out.push_back({design.patterns[i], "ratio " + decimal(design.ratios[i])});
  return out;
}

// The probe ports are declared under the same two conditions by which compact_form drives them at
// its end; change both places together, or a port is left undriven or an output has no port.
void add_ports(const hdl_design& d, bool probes, rtl::module& m) {
  const unsigned n = d.design.config.flip_flops;
  const unsigned w = select_width(d.design.ratios.size());
  add_inputs(d.design, m);
  if (probes) {
    m.ports.push_back({"probe_state", rtl::direction::out, rtl::bits(n)});
    if (holds_period_sel(d.design)) m.ports.push_back({"probe_period_sel", rtl::direction::out, rtl::bits(w)});
  }
  m.ports.push_back({"tick", rtl::direction::out, rtl::one_bit});
}

}  // namespace

rtl::module compact_form(const hdl_design& d, bool probes) {
  const wide::design& design = d.design;
  const unsigned n = design.config.flip_flops;
  const std::size_t k = design.ratios.size();
  // With a single ratio w is 0 and there is no sel to read, hence the w > 0 test where the table
  // index is chosen.
  const unsigned w = select_width(k);
  const bool up = design.mode == counting_mode::up;
  const bool holds_sel = holds_period_sel(design);
  rtl::module m;
  m.name = d.name;
  m.header = module_header(d);
  add_hook(design, m);
  add_ports(d, probes, m);
  add_feedback_constants(design, m);
  m.constants.push_back(zero_constant(n));
  m.tables.push_back(
      {.name = "patterns", .type_name = "pattern_table", .of = rtl::bits(n), .entries = pattern_entries(design)});

  const expr state = rtl::ref("state", n);
  const expr zero = rtl::ref("zero", n);
  const expr pattern = rtl::ref("pattern", n);
  const expr sel_index = rtl::ref("sel_index", w, true);
  // Counting up, a period runs from zero to the ratio's pattern; counting down, from the pattern
  // to zero. The end test in at_end is the mirror of this choice.
  const expr start = up ? zero : pattern;
  // The override is the normal start XOR start_state; counting up the normal start is zero, so
  // start_state alone is enough. A start_state of zero gives the normal start in both modes.
  const expr hooked = up ? rtl::ref("start_state", n) : pattern ^ rtl::ref("start_state", n);
  const expr at_end = rtl::ref("at_end", 1);
  const expr reload = design.lockup_state ? at_end | rtl::ref("locked", 1) : at_end;
  // A shift towards the high end: the top bit drops out and the feedback enters bit 0. With n = 4,
  // state 1011 and feedback 0 give 0110.
  const expr step = rtl::concat({rtl::slice(state, n - 2, 0), rtl::ref("feedback", 1)});

  // Only reset looks at start_override; each later reload takes the plain start, so the override
  // shapes just the first period.
  m.registers.push_back({.name = "state",
                         .of = rtl::bits(n),
                         .reset = rtl::choose(rtl::ref("start_override", 1), hooked, start),
                         .step = rtl::branch(reload, start, step)});
  // period_sel loads on the same condition as the state, so a sel change in mid-period cannot move
  // the pattern that the period under way is compared with.
  if (holds_sel) {
    const expr period_sel = rtl::ref("period_sel", w, true);
    m.registers.push_back({.name = "period_sel",
                           .of = rtl::bits(w),
                           .reset = sel_index,
                           .step = rtl::branch(reload, sel_index, period_sel),
                           .comment = "the ratio of the period under way"});
    // A sel value with no ratio picks ratio 0: with three ratios and a two-bit sel, 3 becomes 0.
    m.wires.push_back(
        {.name = "sel_index", .of = rtl::bits(w), .value = rtl::below(rtl::ref("sel", w, true), k), .gap = true});
  }
  const expr index = holds_sel ? rtl::ref("period_sel", w, true) : w > 0 ? rtl::ref("sel", w, true) : rtl::index_lit(0, 1);
  m.wires.push_back({.name = "pattern",
                     .of = rtl::bits(n),
                     .value = rtl::table_at("patterns", index, n),
                     .lead = {up ? "The pattern that ends the period under way."
                                 : "The pattern a period starts from, chosen by sel."},
                     .gap = true,
                     .own_line = k > 1,
                     .note = up ? "ends the period under way" : "a period starts from"});
  m.wires.push_back({.name = "feedback", .of = rtl::one_bit, .value = feedback_of(state), .gap = true});
  m.wires.push_back({.name = "at_end", .of = rtl::one_bit, .value = rtl::equal(state, up ? pattern : zero)});
  // This must follow the same condition as reload above, which reads locked only when the design
  // has a lock-up state.
  if (design.lockup_state)
    m.wires.push_back({.name = "locked",
                       .of = rtl::one_bit,
                       .value = rtl::equal(state, rtl::lit(*design.lockup_state, n)),
                       .lead = {"The lock-up state: the step would keep it for good."},
                       .note = "in the lock-up state, which the step keeps"});

  // An unknown state or period_sel shows as unknown on tick.
  const expr known_from = holds_sel ? rtl::concat({state, rtl::ref("period_sel", w, true)}) : state;
  // The tick follows at_end, not reload, so leaving the lock-up state restarts the period without
  // a tick.
  m.outputs.push_back(
      {.port = "tick", .value = rtl::ref("ce", 1) & ~rtl::ref("rst", 1) & rtl::unknown_if(at_end, known_from)});
  if (probes) {
    m.outputs.push_back({.port = "probe_state", .value = state, .gap = true});
    if (holds_sel) m.outputs.push_back({.port = "probe_period_sel", .value = rtl::ref("period_sel", w, true)});
  }
  return m;
}

}  // namespace tapdiv::hdl
