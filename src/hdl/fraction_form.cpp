// The fractional compact divider's form. At each period start (a reset or
// the edge that takes a tick) the period's ratio comes from sel; when its
// value is the previous period's, the run goes on and the phase advances,
// else a new run starts from the ratio's first period, which is long.
#include "fraction_form.hpp"

#include <algorithm>

#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct shape {
  unsigned n;  // flip flops of the register
  unsigned w;  // bits of sel
  unsigned p;  // bits of the phase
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

std::uint64_t masked(std::uint64_t value, unsigned bits) { return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1); }

void add_tables(const hdl_design& d, const shape& s, rtl::module& m) {
  m.tables.push_back({.name = "patterns",
                      .type_name = "pattern_table",
                      .of = rtl::bits(s.n),
                      .entries = pattern_entries(d),
                      .lead = {"Each ratio's short and long period, entry 2 * sel + 1 the long one."}});
  add_phase_tables(d, m);
}

void add_ports(const shape& s, bool probes, rtl::module& m) {
  m.ports.push_back({"clk", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"rst", rtl::direction::in, rtl::one_bit});
  m.ports.push_back({"ce", rtl::direction::in, rtl::one_bit});
  if (s.w > 0) m.ports.push_back({"sel", rtl::direction::in, rtl::bits(s.w)});
  if (probes) {
    m.ports.push_back({"probe_state", rtl::direction::out, rtl::bits(s.n)});
    if (s.k > 1) m.ports.push_back({"probe_period_sel", rtl::direction::out, rtl::bits(s.w)});
    if (s.up) m.ports.push_back({"probe_long", rtl::direction::out, rtl::one_bit});
    m.ports.push_back({"probe_phase", rtl::direction::out, rtl::bits(s.p)});
  }
  m.ports.push_back({"tick", rtl::direction::out, rtl::one_bit});
}

void add_probes(const shape& s, rtl::module& m) {
  m.outputs.push_back({.port = "probe_state", .value = rtl::ref("state", s.n), .gap = true});
  if (s.k > 1) m.outputs.push_back({.port = "probe_period_sel", .value = rtl::ref("period_sel", s.w, true)});
  if (s.up) m.outputs.push_back({.port = "probe_long", .value = rtl::ref("long_period", 1)});
  m.outputs.push_back({.port = "probe_phase", .value = rtl::ref("phase", s.p, true)});
}

// The wires that choose the next period: its ratio's values, whether the
// run goes on, whether the period is long and the phase after it.
void add_choice(const hdl_design& d, const shape& s, rtl::module& m) {
  const expr index = s.k > 1 ? rtl::ref("sel_index", s.w, true) : rtl::index_lit(0, 1);
  const expr phase = rtl::ref("phase", s.p, true);
  const auto per_ratio = [&](std::string name, std::string table) {
    m.wires.push_back({.name = name, .of = rtl::bits(s.p), .value = rtl::table_at(std::move(table), index, s.p)});
    return rtl::ref(std::move(name), s.p, true);
  };
  if (s.k > 1)
    m.wires.push_back({.name = "sel_index",
                       .of = rtl::bits(s.w),
                       .value = rtl::below(rtl::ref("sel", s.w, true), s.k),
                       .lead = {"The ratio of the period that starts at this edge, and its values."},
                       .gap = true,
                       .note = "the ratio of a period that starts now"});
  const expr advance = per_ratio("advance", "advances");
  const expr wrap_after = per_ratio("wrap_after", "wrap_afters");
  const expr wrap_back = per_ratio("wrap_back", "wrap_backs");
  const expr first_phase = per_ratio("first_phase", "first_phases");
  const bool all_fractional =
      std::all_of(d.fractions.begin(), d.fractions.end(), [](const ratio::value& q) { return q.fractional(); });
  m.wires.push_back({.name = "first_long",
                     .of = rtl::one_bit,
                     .value = all_fractional ? rtl::bit_lit(true) : rtl::less(rtl::lit(0, s.p), advance),
                     .comment = all_fractional ? "" : "a whole ratio's periods are all short"});
  const expr first_long = rtl::ref("first_long", 1);
  m.wires.push_back({.name = "wraps",
                     .of = rtl::one_bit,
                     .value = rtl::less(wrap_after, phase),
                     .lead = {"Going on with the run: the phase advances by R modulo Q."},
                     .gap = true,
                     .note = "the run goes on with a long period"});
  const expr wraps = rtl::ref("wraps", 1);
  m.wires.push_back({.name = "phase_step", .of = rtl::bits(s.p), .value = rtl::choose(wraps, wrap_back, advance)});
  const expr advanced = rtl::plus(phase, rtl::ref("phase_step", s.p, true));
  if (s.k == 1) {
    m.wires.push_back({.name = "next_long", .of = rtl::one_bit, .value = wraps});
    m.wires.push_back({.name = "next_phase", .of = rtl::bits(s.p), .value = advanced});
    return;
  }
  const expr period_sel = rtl::ref("period_sel", s.w, true);
  const bool distinct = values_distinct(d.fractions);
  if (!distinct) {
    m.wires.push_back({.name = "sel_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", index, s.w), .gap = true});
    m.wires.push_back({.name = "period_run", .of = rtl::bits(s.w), .value = rtl::table_at("runs", period_sel, s.w)});
  }
  m.wires.push_back(
      {.name = "same_run",
       .of = rtl::one_bit,
       .value = distinct ? rtl::equal(index, period_sel)
                         : rtl::equal(rtl::ref("sel_run", s.w, true), rtl::ref("period_run", s.w, true)),
       .lead = {"A run goes on while the ratio's value stays that of the period before."},
       .gap = distinct,
       .note = "the ratio's value is the period before's"});
  if (!distinct) m.tables.push_back(run_table(d.fractions));
  const expr same_run = rtl::ref("same_run", 1);
  m.wires.push_back({.name = "next_long", .of = rtl::one_bit, .value = rtl::choose(same_run, wraps, first_long)});
  m.wires.push_back({.name = "next_phase", .of = rtl::bits(s.p), .value = rtl::choose(same_run, advanced, first_phase)});
}

// One table of phase values, entry i for ratio i.
rtl::table phase_table(const std::vector<ratio::value>& fractions, std::string name, std::string lead,
                       std::uint64_t (*of)(const ratio::value&, unsigned)) {
  const unsigned p = phase_width(fractions);
  rtl::table t{.name = std::move(name), .type_name = "phase_table", .of = rtl::bits(p), .lead = {std::move(lead)}};
  for (const ratio::value& q : fractions) t.entries.push_back({of(q, p), "ratio " + ratio::fraction_text(q)});
  return t;
}

}  // namespace

void add_phase_tables(const hdl_design& d, rtl::module& m) {
  m.tables.push_back(phase_table(d.fractions, "advances", "What a period adds to the phase: the remainder R of q = I + R/Q.",
                                 [](const ratio::value& q, unsigned) { return q.remainder; }));
  m.tables.push_back(phase_table(d.fractions, "wrap_afters", "A period is long when the phase is above Q - R - 1.",
                                 [](const ratio::value& q, unsigned) { return q.denominator - q.remainder - 1; }));
  m.tables.push_back(phase_table(d.fractions, "wrap_backs", "Added to the phase when it wraps: R - Q, modulo 2 to the width.",
                                 [](const ratio::value& q, unsigned p) {
                                   return masked(q.remainder - q.denominator, p);
                                 }));
  m.tables.push_back(phase_table(d.fractions, "first_phases", "The phase after a run's first period, the long one.",
                                 [](const ratio::value& q, unsigned) { return ratio::next_period(q, ratio::start_phase(q)).phase; }));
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

unsigned phase_width(const std::vector<ratio::value>& fractions) {
  unsigned p = 1;
  for (const ratio::value& q : fractions) p = std::max(p, ratio::phase_bits(q));
  return p;
}

rtl::module compact_fraction_form(const hdl_design& d, bool probes) {
  const shape s{d.design.config.flip_flops, select_width(d.fractions.size()), phase_width(d.fractions),
                d.fractions.size(), d.design.mode == counting_mode::up};
  rtl::module m;
  m.name = d.name;
  m.header = module_header(d);
  add_hook(d.design, m);
  add_ports(s, probes, m);
  add_feedback_constants(d.design, m);
  m.constants.push_back(zero_constant(s.n));
  add_tables(d, s, m);

  const expr state = rtl::ref("state", s.n);
  const expr zero = rtl::ref("zero", s.n);
  const expr at_end = rtl::ref("at_end", 1);
  const expr sel_index = s.k > 1 ? rtl::ref("sel_index", s.w, true) : expr{};
  // The index into patterns is a wire of its own: VHDL-93 selects only on
  // a name whose type is locally static.
  const auto pattern_of = [&](const std::string& index_name, const expr& index, const expr& long_one) {
    m.wires.push_back({.name = index_name,
                       .of = rtl::bits(s.w + 1),
                       .value = index ? rtl::concat({index, long_one}) : rtl::concat({long_one})});
    return rtl::table_at("patterns", rtl::ref(index_name, s.w + 1, true), s.n);
  };
  const expr step = rtl::concat({rtl::slice(state, s.n - 2, 0), rtl::ref("feedback", 1)});
  // Counting up a period ends at its own pattern, kept by period_sel and
  // long; counting down it starts from it, chosen as the period starts.
  expr start = zero, next_start = zero;
  if (s.up) {
    m.registers.push_back({.name = "long_period",
                           .of = rtl::one_bit,
                           .reset = rtl::ref("first_long", 1),
                           .step = rtl::branch(at_end, rtl::ref("next_long", 1), rtl::ref("long_period", 1)),
                           .comment = "the period under way is the long one"});
    m.wires.push_back({.name = "pattern",
                       .of = rtl::bits(s.n),
                       .value = pattern_of("pattern_index", s.k > 1 ? rtl::ref("period_sel", s.w, true) : expr{},
                                           rtl::ref("long_period", 1)),
                       .lead = {"The pattern that ends the period under way."},
                       .gap = true,
                       .note = "ends the period under way"});
  } else {
    m.wires.push_back({.name = "start_pattern",
                       .of = rtl::bits(s.n),
                       .value = pattern_of("start_index", sel_index, rtl::ref("first_long", 1)),
                       .lead = {"The patterns a period starts from: a run's first, and the next one's."},
                       .gap = true,
                       .note = "a run's first period starts from"});
    m.wires.push_back({.name = "next_pattern", .of = rtl::bits(s.n), .value = pattern_of("next_index", sel_index, rtl::ref("next_long", 1)),
                       .note = "the next period starts from"});
    start = rtl::ref("start_pattern", s.n);
    next_start = rtl::ref("next_pattern", s.n);
  }
  const expr hooked = s.up ? rtl::ref("start_state", s.n) : start ^ rtl::ref("start_state", s.n);
  m.registers.insert(m.registers.begin(), {.name = "state",
                                           .of = rtl::bits(s.n),
                                           .reset = rtl::choose(rtl::ref("start_override", 1), hooked, start),
                                           .step = rtl::branch(at_end, next_start, step)});
  if (s.k > 1)
    m.registers.push_back({.name = "period_sel",
                           .of = rtl::bits(s.w),
                           .reset = sel_index,
                           .step = rtl::branch(at_end, sel_index, rtl::ref("period_sel", s.w, true)),
                           .comment = "the ratio of the period under way"});
  const expr phase = rtl::ref("phase", s.p, true);
  m.registers.push_back({.name = "phase",
                         .of = rtl::bits(s.p),
                         .reset = rtl::ref("first_phase", s.p, true),
                         .step = rtl::branch(at_end, rtl::ref("next_phase", s.p, true), phase),
                         .comment = "(j * R + Q - 1) mod Q after the run's j-th period"});
  add_choice(d, s, m);
  m.wires.push_back({.name = "feedback", .of = rtl::one_bit, .value = feedback_of(state), .gap = true});
  m.wires.push_back({.name = "at_end", .of = rtl::one_bit, .value = rtl::equal(state, s.up ? rtl::ref("pattern", s.n) : zero)});
  m.outputs.push_back({.port = "tick", .value = rtl::ref("ce", 1) & ~rtl::ref("rst", 1) & at_end});
  if (probes) add_probes(s, m);
  return m;
}

}  // namespace tapdiv::hdl
