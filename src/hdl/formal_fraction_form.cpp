// The fractional proof's top, from the integer one of the period lengths.
#include "formal_fraction_form.hpp"

#include <algorithm>
#include <bit>

#include "fraction_phase.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;
using connection = std::pair<std::string, std::string>;

struct shape {
  std::size_t k;  // ratios
  unsigned w;     // bits of sel; the fast period_sel has one more
  unsigned n;
  bool up;
};

template <class Items>
auto named(Items& items, std::string_view name) {
  return std::find_if(items.begin(), items.end(), [name](const auto& item) { return item.name == name; });
}

// The phase unit's registers as both styles build them: the unit added to
// a module of its own, from stand-ins for its inputs (the test hook's too).
std::vector<rtl::reg> unit_registers(const hdl_design& d, const shape& s) {
  rtl::module scratch;
  const expr index = s.k > 1 ? rtl::ref("index", s.w, true) : expr{};
  add_phase_unit(d, phase_shape_for(d.fractions, false, true),
                 {.starts = rtl::ref("starts", 1), .continues = rtl::ref("continues", 1), .new_index = index,
                  .period_index = index, .hooked = rtl::ref("hooked", 1),
                  .hook_phase = rtl::ref("hook_phase", phase_width(d.fractions), true)},
                 scratch);
  return scratch.registers;
}

// sel has the ratios' width, not the period lengths'.
void narrow_sel(const shape& s, rtl::module& m) {
  const auto sel = named(m.ports, "sel");
  if (s.w == 0) m.ports.erase(sel);
  else sel->of = rtl::bits(s.w);
  if (s.w > 0) return;
  for (rtl::instance& i : m.instances)
    std::erase_if(i.ports, [](const connection& port) { return port.first == "sel"; });
}

void connect(rtl::instance& i, const std::vector<connection>& probes) {
  i.ports.insert(std::find_if(i.ports.begin(), i.ports.end(), [](const connection& p) { return p.first == "tick"; }),
                 probes.begin(), probes.end());
}

// The compact design's probes: its register (counting up, the state one
// step behind the fast one's in a long period), its period_sel, and both
// designs' phase units.
void connect_probes(const shape& s, const std::vector<rtl::reg>& unit, rtl::module& m) {
  rtl::instance& compact = *named(m.instances, "compact");
  std::erase_if(compact.ports, [](const connection& p) { return p.first == "probe_period_sel"; });
  std::vector<connection> compact_probes, fast_probes;
  std::vector<rtl::wire> nets;
  if (s.k > 1) {
    compact_probes.emplace_back("probe_period_sel", "compact_ratio");
    nets.push_back({.name = "compact_ratio", .of = rtl::bits(s.w)});
  }
  for (const rtl::reg& r : unit) {
    compact_probes.emplace_back("probe_unit_" + r.name, "compact_unit_" + r.name);
    fast_probes.emplace_back("probe_unit_" + r.name, "fast_unit_" + r.name);
    nets.push_back({.name = "compact_unit_" + r.name, .of = r.of});
    nets.push_back({.name = "fast_unit_" + r.name, .of = r.of});
  }
  connect(compact, compact_probes);
  connect(*named(m.instances, "fast"), fast_probes);
  m.wires.insert(named(m.wires, "tick_compact"), nets.begin(), nets.end());
  if (!s.up) return;
  // compact_state and compact_period_sel as the integer proof compares them,
  // after the nets they read.
  for (auto& [port, wire] : compact.ports)
    if (port == "probe_state") wire = "compact_register";
  const auto state = named(m.wires, "compact_state");
  state->name = "compact_register";
  const expr long_bit = rtl::bit_of(rtl::ref("fast_period_sel", s.w + 1, true), 0);
  const expr reg = rtl::ref("compact_register", s.n);
  std::vector<rtl::wire> views{
      {.name = "compact_state",
       .of = rtl::bits(s.n),
       .value = rtl::choose(long_bit, rtl::call("step", {reg}, s.n), reg),
       .comment = "a long period starts a step before zero",
       .gap = true}};
  const auto period_sel = named(m.wires, "compact_period_sel");
  views.push_back(*period_sel);
  views.back().value = s.k > 1 ? rtl::concat({rtl::ref("compact_ratio", s.w, true), long_bit}) : rtl::concat({long_bit});
  views.back().comment = "its ratio; the fast design says which periods are long";
  m.wires.erase(period_sel);
  m.wires.insert(named(m.wires, "period_end"), views.begin(), views.end());
}

// The units' registers are equal once set by the same inputs: begun and
// fresh from the first reset on; the rest from the clock after the first
// period start after it (begun restarts the phase, the digit count and
// long_after), the carry only where it is read (past the first digit).
void add_fraction_assertions(const hdl_design& d, const shape& s, const std::vector<rtl::reg>& unit, rtl::module& m) {
  const expr started = rtl::ref("started", 1);
  const expr ready = rtl::ref("unit_ready", 1);
  m.registers.push_back({.name = "unit_ready",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = ready | (started & rtl::ref("fast_unit_begun", 1)),
                         .lead = {"High from the clock after the first period start after the first reset:",
                                  "both phase units have restarted from the same inputs."},
                         .initial = rtl::bit_lit(false)});
  m.assertions.push_back({nullptr, ~ready | started});
  // Only the clock after the first reset's edge is between the two.
  m.assertions.push_back({started & ~ready, rtl::ref("fast_unit_begun", 1) & rtl::ref("fast_unit_fresh", 1)});
  const unsigned digits = phase_shape_for(d.fractions, false, true).digits;
  const auto chunk_bits = static_cast<unsigned>(std::countr_zero(digits));
  // The carry is read past a pass's first digit only.
  const expr carry_read =
      chunk_bits > 0 ? ~rtl::equal(rtl::slice(rtl::ref("fast_unit_digit_count", chunk_bits + 2, true), chunk_bits - 1, 0),
                                   rtl::lit(0, chunk_bits))
                     : rtl::bit_lit(false);
  for (const rtl::reg& r : unit) {
    expr guard = r.name == "begun" || r.name == "fresh" ? started : started & ready;
    if (r.name == "carry") guard = guard & carry_read;
    m.assertions.push_back({guard, rtl::equal(rtl::ref("fast_unit_" + r.name, r.of.width, r.of.vector),
                                              rtl::ref("compact_unit_" + r.name, r.of.width, r.of.vector))});
  }
  // A whole ratio's periods are all short: its phase stays 0 and the unit
  // never finds the next period long (but in a period's first clock, before
  // a new run's phase is loaded).
  std::uint64_t wholes = 0;
  for (std::size_t i = 0; i < s.k; ++i) wholes |= std::uint64_t{!d.fractions[i].fractional()} << i;
  if (wholes != 0) {
    const auto k = static_cast<unsigned>(s.k);
    m.constants.push_back({.name = "whole_ratios", .of = rtl::bits(k), .value = wholes,
                           .comment = "bit i: ratio i is whole"});
    const expr fast_period_sel = rtl::ref("fast_period_sel", s.w + 1, true);
    m.wires.push_back({.name = "period_ratio", .of = rtl::bits(s.w), .value = rtl::slice(fast_period_sel, s.w, 1)});
    const expr whole = rtl::bit_at(rtl::ref("whole_ratios", k), rtl::ref("period_ratio", s.w, true));
    m.wires.push_back({.name = "period_whole", .of = rtl::one_bit, .value = whole});
    const expr period_whole = rtl::ref("period_whole", 1);
    m.assertions.push_back({started & period_whole, ~rtl::bit_of(fast_period_sel, 0)});
    const expr settled = started & ready & ~rtl::ref("fast_unit_begun", 1) & period_whole;
    const auto named_reg = [&unit](std::string_view name) {
      return std::find_if(unit.begin(), unit.end(), [name](const rtl::reg& r) { return r.name == name; });
    };
    for (const char* zero : {"phase", "long_after", "carry"}) {
      const auto r = named_reg(zero);
      if (r == unit.end()) continue;
      m.assertions.push_back({std::string_view(zero) == "carry" ? settled & carry_read : settled,
                              rtl::equal(rtl::ref(std::string("fast_unit_") + zero, r->of.width, r->of.vector),
                                         rtl::lit(0, r->of.width))});
    }
  }
  if (!s.up && s.k > 1)
    m.assertions.push_back(
        {started,
         rtl::equal(rtl::slice(rtl::ref("fast_period_sel", s.w + 1, true), s.w, 1), rtl::ref("compact_ratio", s.w, true))});
}

void add_header(const hdl_design& d, const std::vector<rtl::reg>& unit, rtl::module& m) {
  std::string names;
  for (std::size_t i = 0; i < unit.size(); ++i)
    names += (i == 0 ? "" : i + 1 == unit.size() ? " and " : ", ") + unit[i].name;
  const std::string text =
      "for the fraction: the phase unit's registers (" + names +
      ") are equal in both designs; the fast design's period_sel holds the period's ratio and, in the low bit,"
      " whether the period is long" +
      (d.design.mode == counting_mode::up
           ? "; counting up, the compact register starts a long period a step before zero, so it is compared one"
             " step on there."
           : ".");
  std::vector<std::string> lines;
  for (const std::string& line : wrapped(text, 71)) lines.push_back((lines.empty() ? "  - " : "    ") + line);
  m.header.insert(std::find_if(m.header.begin(), m.header.end(),
                               [](const std::string& line) { return line.starts_with("Prove it with"); }),
                  lines.begin(), lines.end());
}

}  // namespace

void add_probe_ports(const std::vector<std::pair<std::string, rtl::expr>>& shown, rtl::module& m) {
  const auto tick = named(m.ports, "tick");
  std::vector<rtl::port> ports;
  for (const auto& [name, value] : shown) {
    ports.push_back({name, rtl::direction::out, rtl::type{value->width, value->vector, 0}});
    m.outputs.push_back({.port = name, .value = value, .gap = m.outputs.size() == 1});
  }
  m.ports.insert(tick, ports.begin(), ports.end());
}

void add_phase_probes(const std::vector<rtl::reg>& unit, const std::vector<std::pair<std::string, std::string>>& renames,
                      rtl::module& m) {
  std::vector<std::pair<std::string, rtl::expr>> shown;
  for (const rtl::reg& r : unit) {
    const auto renamed = std::find_if(renames.begin(), renames.end(), [&r](const auto& p) { return p.first == r.name; });
    shown.emplace_back("probe_unit_" + r.name,
                       rtl::ref(renamed == renames.end() ? r.name : renamed->second, r.of.width, r.of.vector));
  }
  add_probe_ports(shown, m);
}

void add_fraction_proof(const hdl_design& d, rtl::module& top) {
  const shape s{d.fractions.size(), select_width(d.fractions.size()), d.design.config.flip_flops,
                d.design.mode == counting_mode::up};
  const std::vector<rtl::reg> unit = unit_registers(d, s);
  narrow_sel(s, top);
  connect_probes(s, unit, top);
  add_fraction_assertions(d, s, unit, top);
  add_header(d, unit, top);
}

}  // namespace tapdiv::hdl
