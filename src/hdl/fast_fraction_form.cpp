// The fractional pipelined divider's form: the pipelined divider of the
// period lengths, with chosen (what period_sel loads) made of sel's ratio
// and the period's length, and a phase unit beside it.
//
// The phase unit keeps the phase after the period under way (as the
// compact style's phase does) and, worked out from it in each enabled
// clock, whether the run's next period is long and the phase after it. A
// period lasts at least two enabled clocks, so by its end they are those
// of the phase that its start loaded; reset loads them from tables, for a
// period entered through the test hook that may end at once.
#include "fast_fraction_form.hpp"

#include <algorithm>

#include "fast_form.hpp"
#include "fraction_form.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct shape {
  std::size_t k;  // ratios
  unsigned w;     // bits of sel; period_sel has one more
  unsigned p;     // bits of the phase
};

void narrow_sel(const shape& s, rtl::module& m) {
  const auto sel = std::find_if(m.ports.begin(), m.ports.end(), [](const rtl::port& port) { return port.name == "sel"; });
  if (s.w == 0) m.ports.erase(sel);
  else sel->of = rtl::bits(s.w);
}

rtl::table phase_values(const hdl_design& d, unsigned p, std::string name, std::string lead,
                        std::uint64_t (*of)(const ratio::value&)) {
  rtl::table t{.name = std::move(name), .type_name = "phase_table", .of = rtl::bits(p), .lead = {std::move(lead)}};
  for (const ratio::value& q : d.fractions) t.entries.push_back({of(q), "ratio " + ratio::fraction_text(q)});
  return t;
}

// Bit i: whether a run of ratio i has a long second period.
std::uint64_t second_longs(const hdl_design& d) {
  std::uint64_t longs = 0;
  for (std::size_t i = 0; i < d.fractions.size(); ++i) {
    const ratio::value& q = d.fractions[i];
    longs |= std::uint64_t{ratio::next_period(q, ratio::phase_after(q, 1)).long_one} << i;
  }
  return longs;
}

// The run's second period of each ratio: the phase after it, and (with
// several ratios) whether it is long, which reset loads into the unit.
void add_second_periods(const hdl_design& d, const shape& s, rtl::module& m) {
  m.tables.push_back(phase_values(d, s.p, "second_phases", "The phase after a run's second period.",
                                  [](const ratio::value& q) { return ratio::phase_after(q, 2); }));
  if (s.k > 1)
    m.constants.push_back({.name = "second_longs", .of = rtl::bits(static_cast<unsigned>(s.k)), .value = second_longs(d),
                           .comment = "bit i: ratio i's second period is long"});
}

// A wire of one ratio's value from a table, by the index given.
expr table_wire(rtl::module& m, std::string name, std::string table, const expr& index, unsigned width) {
  m.wires.push_back({.name = name, .of = rtl::bits(width), .value = rtl::table_at(std::move(table), index, width)});
  return rtl::ref(std::move(name), width, true);
}

void add_phase_unit(const hdl_design& d, const shape& s, rtl::module& m) {
  const expr phase = rtl::ref("phase", s.p, true);
  const expr hit = rtl::ref("hit", 1);
  const expr sel_index = s.k > 1 ? rtl::ref("sel_index", s.w, true) : rtl::index_lit(0, 1);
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
  }
  const expr period_ratio = s.k > 1 ? rtl::ref("period_ratio", s.w, true) : rtl::index_lit(0, 1);
  const std::size_t first_wire = m.wires.size();
  const expr first_phase = table_wire(m, "first_phase", "first_phases", sel_index, s.p);
  const expr second_phase = table_wire(m, "second_phase", "second_phases", sel_index, s.p);
  m.wires[first_wire].gap = true;
  m.wires[first_wire].lead = {"A run's first two periods, of sel's ratio: the phase after each."};
  m.wires[first_wire].note = "the phase after a run's first period";
  const expr advance = table_wire(m, "advance", "advances", period_ratio, s.p);
  const expr wrap_after = table_wire(m, "wrap_after", "wrap_afters", period_ratio, s.p);
  const expr wrap_back = table_wire(m, "wrap_back", "wrap_backs", period_ratio, s.p);
  m.wires[first_wire + 2].gap = true;
  m.wires[first_wire + 2].lead = {"The period under way's values: the run's next period is long when the phase",
                                  "after this one is above Q - R - 1, and adds R to it modulo Q."};
  m.wires[first_wire + 2].note = "the period under way's R";
  m.wires.push_back({.name = "wraps", .of = rtl::one_bit, .value = rtl::less(wrap_after, phase)});
  const expr wraps = rtl::ref("wraps", 1);
  const bool all_fractional =
      std::all_of(d.fractions.begin(), d.fractions.end(), [](const ratio::value& q) { return q.fractional(); });
  const expr first_long = all_fractional ? rtl::bit_lit(true)
                                         : rtl::less(rtl::lit(0, s.p), table_wire(m, "sel_advance", "advances", sel_index, s.p));
  // A run goes on at an edge without rst whose ratio has the period
  // before's value.
  expr goes_on = ~rtl::ref("rst", 1);
  if (s.k > 1) {
    const bool distinct = values_distinct(d.fractions);
    if (!distinct) m.tables.push_back(run_table(d.fractions));
    const expr runs_equal = distinct ? rtl::equal(sel_index, period_ratio)
                                     : rtl::equal(table_wire(m, "sel_run", "runs", sel_index, s.w),
                                                  table_wire(m, "period_run", "runs", period_ratio, s.w));
    m.wires.push_back({.name = "same_run", .of = rtl::one_bit, .value = runs_equal,
                       .comment = "the ratio's value is the period before's"});
    goes_on = goes_on & rtl::ref("same_run", 1);
  }
  m.wires.push_back({.name = "run_goes_on", .of = rtl::one_bit, .value = goes_on});
  const expr run_goes_on = rtl::ref("run_goes_on", 1);
  m.wires.push_back({.name = "period_long",
                     .of = rtl::one_bit,
                     .value = rtl::choose(run_goes_on, rtl::ref("long_next", 1), first_long),
                     .comment = "the period that starts at this edge is the long one"});
  m.wires.push_back({.name = "phase_step", .of = rtl::bits(s.p), .value = rtl::choose(wraps, wrap_back, advance)});
  m.wires.push_back({.name = "period_phase",
                     .of = rtl::bits(s.p),
                     .value = rtl::choose(run_goes_on, rtl::ref("phase_next", s.p, true), first_phase),
                     .comment = "the phase after the period that starts at this edge"});
  const auto add = [&m](std::string name, rtl::type of, expr reset, expr step, std::string comment) {
    m.registers.push_back(
        {.name = std::move(name), .of = of, .reset = std::move(reset), .step = std::move(step), .comment = std::move(comment)});
  };
  // Loaded as period_sel is, by rst and by the edge that takes a tick, as an
  // and-or: an if would put that load on the clock-enable pins, through the
  // LUT that makes tick.
  const expr load = rtl::replicate(rtl::ref("rst", 1) | (rtl::ref("ce", 1) & hit), s.p);
  m.registers.push_back({.name = "phase",
                         .of = rtl::bits(s.p),
                         .when = rtl::reg::timing::every,
                         .step = (rtl::ref("period_phase", s.p, true) & load) | (phase & ~load),
                         .comment = "(j * R + Q - 1) mod Q after the run's j-th period, the one under way",
                         .lead = {"Loaded with period_phase by rst and by the edge that takes a tick, as",
                                  "period_sel is."}});
  add("phase_next", rtl::bits(s.p), second_phase, rtl::plus(phase, rtl::ref("phase_step", s.p, true)),
      "the phase after the run's next period");
  add("long_next", rtl::one_bit,
      s.k > 1 ? rtl::bit_at(rtl::ref("second_longs", static_cast<unsigned>(s.k)), sel_index)
              : rtl::bit_lit(second_longs(d) & 1u),
      wraps, "the run's next period is the long one");
}

// chosen, what period_sel loads: sel's ratio and, in the low bit, whether
// its period is the long one (entry 2i + 1 of the period lengths).
// The phase unit's wires, added at the end from unit_first, come before it.
void choose_period(const shape& s, std::size_t unit_first, rtl::module& m) {
  const auto chosen = std::find_if(m.wires.begin(), m.wires.end(), [](const rtl::wire& w) { return w.name == "chosen"; });
  const expr long_bit = rtl::ref("period_long", 1);
  chosen->value = s.k > 1 ? rtl::concat({rtl::ref("sel_index", s.w, true), long_bit}) : rtl::concat({long_bit});
  chosen->comment = "the period that starts at this edge: its ratio, and long or short";
  chosen->gap = true;
  std::rotate(chosen, m.wires.begin() + static_cast<std::ptrdiff_t>(unit_first), m.wires.end());
  const auto period_sel =
      std::find_if(m.registers.begin(), m.registers.end(), [](const rtl::reg& r) { return r.name == "period_sel"; });
  period_sel->comment = "the period under way: its ratio, and long or short";
}

// What the proof reads beside fast_form's probes: the phase, and whether
// phase_next and long_next are those worked out from it.
void add_probes(const shape& s, rtl::module& m) {
  const auto tick = std::find_if(m.ports.begin(), m.ports.end(), [](const rtl::port& port) { return port.name == "tick"; });
  m.ports.insert(tick, {{"probe_phase", rtl::direction::out, rtl::bits(s.p)},
                        {"probe_phase_ready", rtl::direction::out, rtl::one_bit}});
  const expr phase = rtl::ref("phase", s.p, true);
  m.outputs.push_back({.port = "probe_phase", .value = phase});
  m.outputs.push_back(
      {.port = "probe_phase_ready",
       .value = rtl::equal(rtl::ref("phase_next", s.p, true), rtl::plus(phase, rtl::ref("phase_step", s.p, true))) &
                rtl::equal(rtl::ref("long_next", 1), rtl::ref("wraps", 1))});
}

}  // namespace

rtl::module fast_fraction_form(const hdl_design& d, const fast::plan& p, bool probes) {
  const shape s{d.fractions.size(), select_width(d.fractions.size()), phase_width(d.fractions)};
  hdl_design fast_design = d;
  fast_design.style = hdl_style::fast;
  rtl::module m = fast_form(fast_design, p, probes);
  narrow_sel(s, m);
  add_phase_tables(d, m);
  add_second_periods(d, s, m);
  const std::size_t unit_first = m.wires.size();
  add_phase_unit(d, s, m);
  choose_period(s, unit_first, m);
  if (probes) add_probes(s, m);
  return m;
}


}  // namespace tapdiv::hdl
