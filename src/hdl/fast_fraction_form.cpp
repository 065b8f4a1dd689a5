// The fractional pipelined divider's form: the pipelined divider of the
// period lengths, with chosen (what period_sel loads) made of sel's ratio
// and whether the period is long, which the phase unit (fraction_phase.hpp)
// says at each period start. The pipelined unit works that out during the
// period before, a digit a clock, so no path is longer than a digit's carry
// chain; it needs every whole part to reach its latency.
#include "fast_fraction_form.hpp"

#include <algorithm>

#include "fast_form.hpp"
#include "formal_fraction_form.hpp"
#include "fraction_form.hpp"
#include "fraction_phase.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct shape {
  std::size_t k;  // ratios
  unsigned w;     // bits of sel; period_sel has one more
};

// The unit's register `fresh` (a run started) is named run_fresh here: the
// pipelined divider has a `fresh` of its own.
constexpr std::string_view unit_fresh = "run_fresh";

void narrow_sel(const shape& s, rtl::module& m) {
  const auto sel = std::find_if(m.ports.begin(), m.ports.end(), [](const rtl::port& port) { return port.name == "sel"; });
  if (s.w == 0) m.ports.erase(sel);
  else sel->of = rtl::bits(s.w);
}

// The expression with every ref to `from` made a ref to `to`.
expr renamed(const expr& e, const std::string& from, std::string_view to) {
  if (!e) return e;
  rtl::node n = *e;
  if (n.kind == rtl::op::ref && n.name == from) n.name = std::string(to);
  for (expr& arg : n.args) arg = renamed(arg, from, to);
  return std::make_shared<const rtl::node>(std::move(n));
}

// What the unit added from these indexes on, with `fresh` renamed.
void rename_fresh(std::size_t first_wire, std::size_t first_register, rtl::module& m) {
  for (auto w = m.wires.begin() + static_cast<std::ptrdiff_t>(first_wire); w != m.wires.end(); ++w)
    w->value = renamed(w->value, "fresh", unit_fresh);
  for (auto r = m.registers.begin() + static_cast<std::ptrdiff_t>(first_register); r != m.registers.end(); ++r) {
    if (r->name == "fresh") r->name = std::string(unit_fresh);
    if (r->name == "fresh_d") r->name = std::string(unit_fresh) + "_d";
    r->step = renamed(r->step, "fresh", unit_fresh);
    r->step = renamed(r->step, "fresh_d", std::string(unit_fresh) + "_d");
  }
  for (auto w = m.wires.begin() + static_cast<std::ptrdiff_t>(first_wire); w != m.wires.end(); ++w)
    if (w->name == "fresh_d") w->name = std::string(unit_fresh) + "_d";
}

// reset_sel, what a deferred reset loads into period_sel (one ratio): its
// long bit, whether the period reset starts is long, from the parameters
// alone (the hook's or a run's first), so that synthesis sees constants.
void add_reset_sel(const phase_shape& shape, rtl::module& m) {
  const unsigned w = shape.width();
  const expr phase = rtl::ref("start_phase", shape.phase_bits, true);
  const expr widened = w > shape.phase_bits ? rtl::concat({rtl::lit(0, w - shape.phase_bits), phase}) : phase;
  const expr hook_long = ~rtl::group(rtl::less(widened, rtl::ref("hook_wrap_at", w, true)));
  m.wires.push_back({.name = "reset_sel", .of = rtl::bits(1),
                     .value = rtl::concat({rtl::choose(rtl::ref("start_override", 1), hook_long, rtl::ref("first_long", 1))}),
                     .comment = "the period a reset starts: long or short"});
}

// sel's ratio, the period's ratio and whether a period that starts now
// goes on with the run; then the unit, whose next_long makes chosen's low
// bit. A period starts at rst and at an enabled clock that ends one: where
// hit holds a value from before a deferred reset, the one `ends` says.
// Returns the unit's registers, by the unit's own names.
std::vector<rtl::reg> add_phase(const hdl_design& d, const shape& s, const fast::plan& p, rtl::module& m) {
  const expr rst = rtl::ref("rst", 1);
  expr sel_index, period_ratio, continues = ~rst;
  if (s.k > 1) {
    m.wires.push_back({.name = "sel_index",
                       .of = rtl::bits(s.w),
                       .value = rtl::below(rtl::ref("sel", s.w, true), s.k),
                       .lead = {"The ratio of a period that starts at this edge, and of the period under way."},
                       .gap = true,
                       .note = "the ratio of a period that starts now"});
    m.wires.push_back({.name = "period_ratio",
                       .of = rtl::bits(s.w),
                       .value = rtl::slice(rtl::ref("period_sel", s.w + 1, true), s.w, 1),
                       .note = "the ratio of the period under way"});
    sel_index = rtl::ref("sel_index", s.w, true);
    period_ratio = rtl::ref("period_ratio", s.w, true);
    const bool distinct = values_distinct(d.fractions);
    expr same = rtl::equal(sel_index, period_ratio);
    if (!distinct) {
      m.tables.push_back(run_table(d.fractions));
      m.wires.push_back({.name = "sel_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", sel_index, s.w)});
      m.wires.push_back({.name = "period_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", period_ratio, s.w)});
      same = rtl::equal(rtl::ref("sel_run", s.w, true), rtl::ref("period_run", s.w, true));
    }
    m.wires.push_back({.name = "same_run", .of = rtl::one_bit, .value = same,
                       .comment = "the ratio's value is the period before's"});
    continues = continues & rtl::ref("same_run", 1);
  }
  const std::size_t first_wire = m.wires.size(), first_register = m.registers.size();
  // A recovering design's unit checks the phase's range too: the divider
  // of the period lengths recovers by itself (fast_form.hpp), and the tick
  // from which it is exact restarts the unit, which has the period that
  // tick starts to work the next one out.
  const phase_shape shape = phase_shape_for(d.fractions, d.design.lockup_state.has_value(), d.serial_phase);
  add_phase_unit(d, shape,
                 {.starts = rst | rtl::group(rtl::ref("ce", 1) & rtl::ref(p.deferred_reset ? "ends" : "hit", 1)),
                  .ends = rtl::ref("ce", 1) & rtl::ref(p.deferred_reset ? "ends" : "hit", 1),
                  .continues = continues,
                  .new_index = sel_index,
                  .period_index = period_ratio,
                  .hooked = rst & rtl::ref("start_override", 1),
                  .hook_phase = rtl::ref("start_phase", phase_width(d.fractions), true)},
                 m);
  if (p.deferred_reset) add_reset_sel(shape, m);
  const std::vector<rtl::reg> unit(m.registers.begin() + static_cast<std::ptrdiff_t>(first_register), m.registers.end());
  rename_fresh(first_wire, first_register, m);
  return unit;
}

// chosen, what period_sel loads: sel's ratio and, in the low bit, whether
// its period is the long one (entry 2i + 1 of the period lengths). The
// wires from unit_first on (the unit's and those it reads) come before it.
void choose_period(const shape& s, std::size_t unit_first, rtl::module& m) {
  const auto chosen = std::find_if(m.wires.begin(), m.wires.end(), [](const rtl::wire& w) { return w.name == "chosen"; });
  const expr long_bit = rtl::ref("next_long", 1);
  chosen->value = s.k > 1 ? rtl::concat({rtl::ref("sel_index", s.w, true), long_bit}) : rtl::concat({long_bit});
  chosen->comment = "the period that starts at this edge: its ratio, and long or short";
  chosen->gap = true;
  std::rotate(chosen, m.wires.begin() + static_cast<std::ptrdiff_t>(unit_first), m.wires.end());
  const auto period_sel =
      std::find_if(m.registers.begin(), m.registers.end(), [](const rtl::reg& r) { return r.name == "period_sel"; });
  period_sel->comment = "the period under way: its ratio, and long or short";
}

}  // namespace

rtl::module fast_fraction_form(const hdl_design& d, const fast::plan& p, bool probes) {
  const shape s{d.fractions.size(), select_width(d.fractions.size())};
  hdl_design fast_design = d;
  fast_design.style = hdl_style::fast;
  rtl::module m = fast_form(fast_design, p, probes);
  narrow_sel(s, m);
  add_fraction_hook(fast_design, m);
  const std::size_t unit_first = m.wires.size();
  const std::vector<rtl::reg> unit = add_phase(d, s, p, m);
  choose_period(s, unit_first, m);
  if (probes) add_phase_probes(unit, {{"fresh", std::string(unit_fresh)}}, m);
  return m;
}

}  // namespace tapdiv::hdl
