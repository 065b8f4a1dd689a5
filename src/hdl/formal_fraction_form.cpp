// The fractional proof's top, from the integer one of the period lengths.
#include "formal_fraction_form.hpp"

#include <algorithm>

#include "fraction_form.hpp"
#include "hdl_recovery.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

struct shape {
  std::size_t k;  // ratios
  unsigned w;     // bits of sel; the fast period_sel has one more
  unsigned p;     // bits of the phase
  unsigned n;
  bool up;
};

template <class Item>
auto named(std::vector<Item>& items, std::string_view name) {
  return std::find_if(items.begin(), items.end(), [name](const Item& item) { return item.name == name; });
}

rtl::instance& instance(rtl::module& m, std::string_view name) {
  return *std::find_if(m.instances.begin(), m.instances.end(), [name](const rtl::instance& i) { return i.name == name; });
}

// sel has the ratios' width, not the period lengths'.
void narrow_sel(const shape& s, rtl::module& m) {
  const auto sel = named(m.ports, "sel");
  if (s.w == 0) m.ports.erase(sel);
  else sel->of = rtl::bits(s.w);
  if (s.w > 0) return;
  for (rtl::instance& i : m.instances)
    i.ports.erase(std::remove_if(i.ports.begin(), i.ports.end(), [](const auto& port) { return port.first == "sel"; }),
                  i.ports.end());
}

// The compact divider's probes: counting up, its period_sel and long flag
// make the period_sel the integer proof compares with the fast one's.
void connect_compact(const shape& s, rtl::module& m) {
  rtl::instance& compact = instance(m, "compact");
  compact.ports.erase(std::remove_if(compact.ports.begin(), compact.ports.end(),
                                     [](const auto& p) { return p.first == "probe_period_sel"; }),
                      compact.ports.end());
  std::vector<std::pair<std::string, std::string>> probes;
  std::vector<rtl::wire> nets;
  if (s.k > 1) {
    probes.emplace_back("probe_period_sel", "compact_ratio");
    nets.push_back({.name = "compact_ratio", .of = rtl::bits(s.w)});
  }
  if (s.up) {
    probes.emplace_back("probe_long", "compact_long");
    nets.push_back({.name = "compact_long", .of = rtl::one_bit});
  }
  probes.emplace_back("probe_phase", "compact_phase");
  nets.push_back({.name = "compact_phase", .of = rtl::bits(s.p)});
  const auto at = std::find_if(compact.ports.begin(), compact.ports.end(), [](const auto& p) { return p.first == "tick"; });
  compact.ports.insert(at, probes.begin(), probes.end());
  rtl::instance& fast = instance(m, "fast");
  const auto fast_tick = std::find_if(fast.ports.begin(), fast.ports.end(), [](const auto& p) { return p.first == "tick"; });
  fast.ports.insert(fast_tick, {{"probe_phase", "fast_phase"}, {"probe_phase_ready", "fast_phase_ready"}});
  nets.push_back({.name = "fast_phase", .of = rtl::bits(s.p)});
  nets.push_back({.name = "fast_phase_ready", .of = rtl::one_bit});
  const auto first_net = named(m.wires, "tick_compact");
  m.wires.insert(first_net, nets.begin(), nets.end());
  if (s.up) {
    const auto period_sel = named(m.wires, "compact_period_sel");
    const expr long_bit = rtl::ref("compact_long", 1);
    period_sel->value = s.k > 1 ? rtl::concat({rtl::ref("compact_ratio", s.w, true), long_bit}) : rtl::concat({long_bit});
    period_sel->comment = "its ratio, and whether the period is the long one";
  }
}

// period_begun: the last enabled clock took a tick, so the period under way
// is in its first enabled clock, when the phase unit has not yet worked
// out the next one.
void add_fraction_assertions(const shape& s, rtl::module& m) {
  const expr started = rtl::ref("started", 1);
  const expr begun = rtl::ref("period_begun", 1);
  m.registers.push_back({.name = "period_begun",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::ref("tick_fast", 1) | (~rtl::ref("rst", 1) & ~rtl::ref("ce", 1) & begun),
                         .lead = {"High in the first enabled clock of a period that a tick started."},
                         .initial = rtl::bit_lit(false)});
  const auto check = [&m](expr guard, expr holds) { m.assertions.push_back({std::move(guard), std::move(holds)}); };
  check(started, rtl::equal(rtl::ref("fast_phase", s.p, true), rtl::ref("compact_phase", s.p, true)));
  check(started & ~begun, rtl::ref("fast_phase_ready", 1));
  if (s.up) check(started & begun, rtl::equal(rtl::ref("compact_state", s.n), rtl::lit(0, s.n)));
  else check(started & begun, rtl::ref("fast_loaded", 1));
  if (!s.up && s.k > 1)
    check(started,
          rtl::equal(rtl::slice(rtl::ref("fast_period_sel", s.w + 1, true), s.w, 1), rtl::ref("compact_ratio", s.w, true)));
}

void add_header(const hdl_design& d, rtl::module& m) {
  const auto induction = std::find_if(m.header.begin(), m.header.end(),
                                      [](const std::string& line) { return line.starts_with("Prove it with"); });
  const std::string text =
      "for the fraction: both phases (" + decimal(phase_width(d.fractions)) +
      " bits) are equal; but in the first enabled clock of a period, the fast design's phase_next and long_next are"
      " those worked out from its phase; and its period_sel holds the period's ratio and, in the low bit, whether"
      " the period is the long one" +
      (d.design.mode == counting_mode::up ? " (the compact design's period_sel and long_period)." : ".");
  std::vector<std::string> lines;
  for (const std::string& line : wrapped(text, 71)) lines.push_back((lines.empty() ? "  - " : "    ") + line);
  m.header.insert(induction, lines.begin(), lines.end());
}

}  // namespace

void add_fraction_proof(const hdl_design& d, rtl::module& top) {
  const shape s{d.fractions.size(), select_width(d.fractions.size()), phase_width(d.fractions),
                d.design.config.flip_flops, d.design.mode == counting_mode::up};
  narrow_sel(s, top);
  connect_compact(s, top);
  add_fraction_assertions(s, top);
  add_header(d, top);
}

}  // namespace tapdiv::hdl
