// The pipelined divider's form. The names of its registers and wires are
// those the header (fast_header.cpp) describes.
#include "fast_form.hpp"

#include <algorithm>
#include <optional>

#include "fast_header.hpp"
#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

std::string lock_level_name(std::size_t level) { return "lock_" + level_name(level); }

// The names and sizes every part of the form reads.
struct fast_names {
  const fast_view& s;
  expr state = rtl::ref("state", s.n);
  expr start = rtl::ref("start", s.n);
  expr target = rtl::ref("target", s.n);
  expr hit = rtl::ref("hit", 1);
  expr locked = rtl::ref("locked", 1);
  expr loaded = rtl::ref("loaded", 1);
  expr start_hit = rtl::ref("start_hit", 1);
  expr override_ = rtl::ref("start_override", 1);
  expr chosen = rtl::ref("chosen", s.w, true);
  expr period_sel = rtl::ref("period_sel", s.w, true);
  // The ratio that reset and the first enabled clock after it start from:
  // chosen, or with a deferred reset reset_sel, which the module's own
  // builder adds (a fractional design of one ratio, whose period_sel holds
  // the long bit: whether the period reset starts is long, from the
  // parameters alone, so that the first values are constants).
  expr reset_index = s.p.deferred_reset && s.w > 0 ? rtl::ref("reset_sel", s.w, true) : chosen;
  // The target of the first enabled clock after reset, reset_index's.
  expr reset_target = s.p.deferred_reset && s.w > 0 && s.up ? rtl::ref("reset_target", s.n) : target;
  expr near = rtl::ref("near", s.span, true);
  expr near_start = rtl::ref("near_start", s.span, true);
  expr near_next = rtl::ref("near_next", s.span, true);
  expr near_later = rtl::ref("near_later", s.span - 1, true);
  // What starts a period, hit counting up and loaded counting down; and the
  // flag of a period's first enabled clock, where near loads from period_sel.
  expr starts = s.up ? hit : loaded;
  expr first_clock = s.up ? rtl::ref("fresh", 1) : loaded;
  // Whether some ratio is 2, ending one enabled clock after its start.
  bool ratio_two = s.span > 0 && std::find(s.p.near_ends[0].begin(), s.p.near_ends[0].end(), true) != s.p.near_ends[0].end();
  // Whether chosen's ratio is 2 (where near loads from period_sel).
  expr chosen_two() const { return rtl::bit_at(rtl::ref("ratio_twos", static_cast<unsigned>(s.k)), chosen); }
  expr level(std::size_t l) const { return rtl::ref(level_name(l), s.p.levels[l], true); }
  // The copies of the reload's flag: hit_copy or loaded_copy, bits 1 up.
  std::string copies_name = s.up ? "hit_copy" : "loaded_copy";
  // The period_sel that run g of the state is read under: period_sel or its
  // copy g, bits w * (g - 1) up of period_sel_copy.
  expr select_of(std::size_t g) const {
    const auto w = s.w;
    return g == 0 ? period_sel
                  : rtl::slice(rtl::ref("period_sel_copy", w * s.p.select_copies(), true), w * static_cast<unsigned>(g) - 1,
                               w * static_cast<unsigned>(g - 1));
  }
  // The flag that group g of the reload reads: the flag or its copy g.
  expr flag_of(std::size_t g) const {
    return g == 0 ? starts : rtl::bit_of(rtl::ref(copies_name, s.p.flag_copies(), true), static_cast<unsigned>(g));
  }
  expr lock_level(std::size_t l) const { return rtl::ref(lock_level_name(l), s.p.lock_levels[l], true); }
};

// An index among the ratios: chosen (or period_sel), or none with one ratio.
expr index_of(const fast_names& f, const expr& index) { return f.s.w > 0 ? index : rtl::index_lit(0, 1); }

std::vector<rtl::table_entry> entries(const std::vector<std::uint64_t>& values) {
  std::vector<rtl::table_entry> out;
  for (const std::uint64_t v : values) out.push_back({v, ""});
  return out;
}

void add_ports(const fast_view& s, bool probes, rtl::module& m) {
  add_inputs(s.d.design, m);
  if (probes) {
    m.ports.push_back({"probe_state", rtl::direction::out, rtl::bits(s.n)});
    if (s.w > 0) m.ports.push_back({"probe_period_sel", rtl::direction::out, rtl::bits(s.w)});
    if (!s.up) m.ports.push_back({"probe_loaded", rtl::direction::out, rtl::one_bit});
    if (s.up && s.p.near_from_period_sel) m.ports.push_back({"probe_fresh", rtl::direction::out, rtl::one_bit});
    m.ports.push_back({"probe_due", rtl::direction::out, rtl::bits(s.span + 1)});
    if (s.p.bit_zero_fix) m.ports.push_back({"probe_flip0", rtl::direction::out, rtl::one_bit});
    if (s.p.deferred_reset) m.ports.push_back({"probe_starting", rtl::direction::out, rtl::one_bit});
    if (s.p.flag_copies() + s.p.select_copies() > 0)
      m.ports.push_back({"probe_copies_agree", rtl::direction::out, rtl::one_bit});
    if (s.p.starting_copies > 0) m.ports.push_back({"probe_starting_agree", rtl::direction::out, rtl::one_bit});
  }
  m.ports.push_back({"tick", rtl::direction::out, rtl::one_bit});
}

void add_constants(const fast_view& s, rtl::module& m) {
  const fast::plan& p = s.p;
  const auto k = static_cast<unsigned>(s.k);
  add_feedback_constants(s.d.design, m);
  if (p.bit_zero_fix) m.constants.push_back({.name = "bit0_flips", .of = rtl::bits(k), .value = p.bit0_flips});
  if (p.ahead_taps != 0)
    m.constants.push_back(
        {.name = "ahead_taps", .of = rtl::bits(s.n), .value = p.ahead_taps, .comment = "the taps fb_ahead holds"});
  if (p.ahead_fix) m.constants.push_back({.name = "ahead_flips", .of = rtl::bits(k), .value = p.ahead_flips});
  if (p.near_from_period_sel) {
    std::uint64_t twos = 0;
    for (std::size_t r = 0; r < s.k; ++r) twos |= (fast::near_bits(p, r) & 1u) << r;
    if (twos != 0) m.constants.push_back({.name = "ratio_twos", .of = rtl::bits(k), .value = twos});
  }
  m.constants.push_back(zero_constant(s.n));
  // With copies of period_sel the table it picks from is written out by
  // runs of bits instead (see by_runs).
  const bool by_copies = p.select_copies() > 0;
  if (!(by_copies && s.up))
    m.tables.push_back({.name = "targets", .type_name = "word_table", .of = rtl::bits(s.n), .entries = entries(p.targets)});
  if (!(by_copies && !s.up))
    m.tables.push_back({.name = "reload_masks", .type_name = "word_table", .of = rtl::bits(s.n),
                        .entries = entries(p.applied_masks)});
  if (s.span > 0) {
    std::vector<std::uint64_t> near;
    for (std::size_t r = 0; r < s.k; ++r) near.push_back(fast::near_bits(p, r));
    if (!p.near_from_period_sel)
      m.tables.push_back(
          {.name = "near_ends", .type_name = "near_table", .of = rtl::bits_from(1, s.span), .entries = entries(near)});
    else {
      // Bit 1, ratio 2's end, comes from ratio_twos.
      for (std::uint64_t& ends : near) ends >>= 1;
      m.tables.push_back(
          {.name = "later_ends", .type_name = "later_table", .of = rtl::bits_from(2, s.span), .entries = entries(near)});
    }
  }
}

// What reset loads with start_override when sel picks ratio r: the normal
// start XOR start_state, where the normal start is zero counting up and the
// ratio's pattern counting down.
expr hooked_start(const fast_names& f, std::size_t r) {
  const expr start_state = rtl::ref("start_state", f.s.n);
  return f.s.up ? start_state : rtl::group(rtl::lit(f.s.d.design.patterns[r], f.s.n) ^ start_state);
}

expr period_end(const fast_names& f, std::size_t r) { return rtl::lit(f.s.p.ends[f.s.up ? r : 0], f.s.n); }

// A word per ratio picked by period_sel, each run of select_groups by its
// own copy of period_sel.
expr by_runs(const fast_names& f, const std::vector<std::uint64_t>& words) {
  const std::vector<fast::bit_group>& runs = f.s.p.select_groups;
  std::vector<expr> parts;
  for (std::size_t g = runs.size(); g-- > 0;) {
    const fast::bit_group run = runs[g];
    std::vector<expr> choices;
    for (const std::uint64_t word : words)
      choices.push_back(rtl::lit((word >> run.low) & (run.bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << run.bits) - 1),
                                 run.bits));
    const bool same = std::all_of(choices.begin(), choices.end(), [&choices](const expr& c) { return rtl::same(c, choices[0]); });
    parts.push_back(same ? choices[0] : rtl::group(rtl::pick(f.select_of(g), std::move(choices))));
  }
  return rtl::concat(std::move(parts));
}

// One expression per ratio, picked by reset_index (what reset and the
// first enabled clock after it load).
template <class Each>
expr per_ratio(const fast_names& f, Each each) {
  std::vector<expr> choices;
  for (std::size_t r = 0; r < f.s.k; ++r) choices.push_back(each(r));
  return rtl::pick(index_of(f, f.reset_index), std::move(choices));
}

// near_next for the ratio that reset starts.
expr reset_near_next(const fast_names& f) {
  if (f.reset_index == f.chosen) return f.near_next;
  return rtl::table_at("near_ends", index_of(f, f.reset_index), f.s.span);
}

// The flag of each state bit, from one flag per group of the reload;
// neighbouring groups of one flag (fb_ahead reads hit for every group) as
// one replication.
expr flags_by_bit(const fast_names& f, const std::vector<expr>& flags) {
  const std::vector<fast::bit_group>& groups = f.s.p.reload_groups;
  std::vector<std::pair<expr, unsigned>> runs;  // high bits first
  for (std::size_t g = groups.size(); g-- > 0;) {
    if (!runs.empty() && rtl::same(runs.back().first, flags[g])) runs.back().second += groups[g].bits;
    else runs.emplace_back(flags[g], groups[g].bits);
  }
  if (runs.size() == 1) return rtl::replicate(runs[0].first, f.s.n);
  std::vector<expr> parts;
  for (const auto& [flag, bits] : runs) parts.push_back(rtl::replicate(flag, bits));
  return rtl::concat(std::move(parts));
}

// The next state from the stepped state, given the flags that reload it,
// one per group of the reload: hit (or its copies) counting up, loaded
// counting down.
expr reload_of(const fast_names& f, const expr& stepped, const std::vector<expr>& flags, bool at_reset = false) {
  const fast_view& s = f.s;
  const expr every = flags_by_bit(f, flags);
  if (s.up) return stepped & ~(every & rtl::table_at("reload_masks", rtl::index_lit(0, 1), s.n));
  // The first enabled clock after a deferred reset reads reset_index, not
  // period_sel, which that clock loads.
  const bool by_reset = at_reset && f.reset_index != f.chosen;
  const expr masks = s.p.select_copies() > 0 && !by_reset
                         ? by_runs(f, s.p.applied_masks)
                         : rtl::table_at("reload_masks", index_of(f, by_reset ? f.reset_index : f.period_sel), s.n);
  expr out = stepped ^ (every & rtl::group(masks));
  if (s.p.bit_zero_fix) out = out ^ rtl::concat({rtl::lit(0, s.n - 1), rtl::ref("flip0", 1)});
  return out;
}

// A near vector of one bit at near[1] (zeros above it).
expr at_near1(const fast_names& f, const expr& bit) {
  return f.s.span > 1 ? rtl::concat({rtl::lit(0, f.s.span - 1), bit}) : bit;
}

// What reset (without the hook) loads into near: chosen's near ends; or,
// where the period's first enabled clock loads near from period_sel, only
// near[1], ratio 2's end.
expr near_reset(const fast_names& f) {
  if (!f.s.p.near_from_period_sel) return reset_near_next(f);
  return f.ratio_two ? at_near1(f, f.chosen_two()) : rtl::lit(0, f.s.span);
}

void add_selections(const fast_names& f, rtl::module& m) {
  const fast_view& s = f.s;
  const fast::plan& p = s.p;
  const unsigned n = s.n;
  const std::size_t first_wire = m.wires.size();
  if (s.w > 0) {
    const bool spare = (std::size_t{1} << s.w) > s.k;
    m.wires.push_back({.name = "chosen",
                       .of = rtl::bits(s.w),
                       .value = rtl::below(rtl::ref("sel", s.w, true), s.k),
                       .comment = spare ? "the ratio sel picks; spare values pick ratio 0" : "the ratio sel picks"});
  }
  m.wires.push_back({.name = "target",
                     .of = rtl::bits(n),
                     .value = s.up && p.select_copies() > 0
                                  ? by_runs(f, p.targets)
                                  : rtl::table_at("targets", s.up ? index_of(f, f.period_sel) : rtl::index_lit(0, 1), n),
                     .own_line = true});
  if (f.reset_target != f.target)
    m.wires.push_back({.name = "reset_target", .of = rtl::bits(n),
                       .value = per_ratio(f, [&f, n](std::size_t r) { return rtl::lit(f.s.p.targets[r], n); }),
                       .comment = "the target of the first enabled clock after reset", .own_line = true});
  if (s.span > 0) {
    const rtl::type near_type = rtl::bits_from(1, s.span);
    if (!p.near_from_period_sel)
      m.wires.push_back(
          {.name = "near_next",
           .of = near_type,
           .value = rtl::table_at("near_ends", index_of(f, f.chosen), s.span),
           .own_line = true});
    if (p.near_from_period_sel)
      m.wires.push_back({.name = "near_later",
                         .of = rtl::bits_from(2, s.span),
                         .value = rtl::table_at("later_ends", f.period_sel, s.span - 1),
                         .comment = "period_sel's ends 2 and more enabled clocks after its start",
                         .own_line = true});
    // The same for a period that starts at the hooked start: worked out when
    // the module is elaborated.
    const expr hooked_near = per_ratio(f, [&f, &s](std::size_t r) {
      std::vector<expr> bits;
      for (unsigned m = s.span; m >= 1; --m)
        bits.push_back(rtl::equal(rtl::call("ahead", {hooked_start(f, r), rtl::number(m)}, s.n), period_end(f, r)));
      return rtl::concat(std::move(bits));
    });
    m.wires.push_back({.name = "near_start",
                       .of = near_type,
                       .value = rtl::choose(f.override_, rtl::group(hooked_near), near_reset(f)),
                       .own_line = true});
  }
  m.wires.push_back(
      {.name = "start_hit",
       .of = rtl::one_bit,
       .value = f.override_ &
                rtl::group(per_ratio(f, [&f](std::size_t r) { return rtl::equal(hooked_start(f, r), period_end(f, r)); }))});
  const expr hooked = s.up ? rtl::ref("start_state", n)
                           : rtl::group(per_ratio(f, [&f](std::size_t r) { return hooked_start(f, r); }));
  m.wires.push_back({.name = "start",
                     .of = rtl::bits(n),
                     .value = rtl::choose(f.override_, hooked, s.up ? rtl::ref("zero", n) : rtl::lit(p.stepped_zero, n))});
  if (p.ahead_taps == 0)
    m.wires.push_back({.name = "stepped", .of = rtl::bits(n), .value = rtl::call("step", {f.state}, n)});
  else
    m.wires.push_back({.name = "stepped",
                       .of = rtl::bits(n),
                       .value = rtl::concat({rtl::slice(f.state, n - 2, 0),
                                             rtl::ref("fb_ahead", 1) ^ rtl::bit_of(f.state, p.lowest_tap) ^
                                                 rtl::group(rtl::parity(rtl::ref("inverts", n)))}),
                       .comment = "step(state)"});
  std::vector<expr> flags;
  for (std::size_t g = 0; g < p.reload_groups.size(); ++g) flags.push_back(f.flag_of(g));
  expr reload = reload_of(f, rtl::ref("stepped", n), flags);
  // The way out of the lock-up state: a 0 into bit 0 instead of the feedback.
  if (p.recovers) reload = rtl::group(reload) & ~rtl::concat({rtl::lit(0, n - 1), f.locked});
  m.wires.push_back({.name = "reloaded", .of = rtl::bits(n), .value = reload});
  if (p.deferred_reset)
    m.wires.push_back({.name = "first_state",
                       .of = rtl::bits(n),
                       .value = reload_of(f, rtl::call("step", {f.start}, n),
                                          std::vector<expr>(p.reload_groups.size(), s.up ? f.start_hit : ~f.override_), true),
                       .comment = "start, stepped"});
  m.wires[first_wire].gap = true;
}

// A recovering design clears the tree in the clock that starts a period
// and in each clock in which locked feeds bit 0.
expr cleared(const fast_names& f) { return f.starts | f.locked; }

// An AND of registers [in.first, in.first + in.count) of `from`, with the
// clear when the register takes it.
expr and_of(const fast_names& f, const expr& from, const fast::fan_in& in) {
  if (in.count == 0) return ~cleared(f);
  expr out = rtl::all_ones(rtl::slice(from, in.first + in.count - 1, in.first));
  if (in.clear) out = out & ~f.starts & ~f.locked;
  return out;
}

// The partial compares of `from` (the state, or the start) with target.
std::vector<expr> compares(const fast_names& f, const expr& from, const expr& target) {
  std::vector<expr> out;
  for (const fast::bit_group& g : f.s.p.groups) {
    const unsigned high = g.low + g.bits - 1;
    out.push_back(rtl::equal(rtl::slice(from, high, g.low), rtl::slice(target, high, g.low)));
  }
  return out;
}

// State bits [g.low, g.low + g.bits) modulo the width, as one vector.
expr wrapped_bits(const expr& from, const fast::bit_group& g, unsigned n) {
  if (g.low + g.bits <= n) return rtl::slice(from, g.low + g.bits - 1, g.low);
  return rtl::concat({rtl::slice(from, g.low + g.bits - n - 1, 0), rtl::slice(from, n - 1, g.low)});
}

std::vector<expr> lock_compares(const fast_names& f, const expr& from) {
  std::vector<expr> out;
  for (const fast::bit_group& g : f.s.p.lock_groups) out.push_back(rtl::all_ones(wrapped_bits(from, g, f.s.n)));
  return out;
}

// hit's next value; or, given a copy of hit, the copy's: the same ANDed
// with NOT the copy (see fast::plan::reload_groups). A recovering design's
// copy takes NOT itself in place of hit's clear, NOT hit (see
// fast::plan::flag_copies).
expr next_hit(const fast_names& f, const expr& copy = nullptr) {
  const fast::plan& p = f.s.p;
  expr value = p.levels.empty() ? rtl::equal(f.state, f.target)
                                : rtl::group(rtl::all_ones(rtl::slice(f.level(p.levels.size() - 1), p.levels.back() - 1, 0)));
  if (p.clears_tree) value = rtl::group(value & ~(copy ? copy : f.starts) & ~f.locked);
  else if (copy) value = rtl::group(value & ~copy);
  if (f.s.span > 0) value = value | rtl::bit_of(f.near, 1);
  return value;
}

// fb_ahead's next value: the parity of the next state's bits in AHEAD_TAPS,
// from the bits below them and the reload, not from the next state's
// feedback. Counting up the reload clears bits with hit; counting down
// the period's first flip, with loaded, changes the parity by a constant,
// or by ahead_flip where that differs between ratios. Given the next state,
// the state and loaded (the start's, in a deferred reset).
expr ahead_value(const fast_names& f, const expr& next_state, const expr& state, const expr& loaded) {
  const fast_view& s = f.s;
  const expr taps = rtl::ref("ahead_taps", s.n);
  if (s.up) return rtl::parity(next_state & taps);
  const expr parity = rtl::parity(rtl::concat({rtl::slice(state, s.n - 2, 0), rtl::bit_lit(false)}) & taps);
  if (s.p.ahead_fix) return parity ^ rtl::ref("ahead_flip", 1);
  if (fast::flips_ahead(s.p, 0)) return parity ^ loaded;
  return parity;
}

expr near_shift(const fast_names& f, const expr& near) {
  return f.s.span > 1 ? rtl::concat({rtl::bit_lit(false), rtl::slice(near, f.s.span, 2)})
                      : rtl::lit(0, 1, rtl::radix::binary);
}

// The next state as fb_ahead reads it: reloaded, or with copies of hit the
// stepped state reloaded by hit alone, the same value (each copy equals
// hit), so that the taps' bits, which lie in the runs of different copies,
// take one flag and fb_ahead one LUT. Bit 0, which locked changes, is never
// among ahead_taps.
expr ahead_next_state(const fast_names& f) {
  const fast::plan& p = f.s.p;
  if (!f.s.up || p.flag_copies() == 0) return rtl::ref("reloaded", f.s.n);
  return rtl::group(reload_of(f, rtl::ref("stepped", f.s.n), std::vector<expr>(p.reload_groups.size(), f.hit)));
}

// The registers: each one's value under reset, in the first enabled clock
// of a deferred reset, and at each enabled clock.
void add_registers(const fast_names& f, rtl::module& m) {
  const fast_view& s = f.s;
  const fast::plan& p = s.p;
  const rtl::reg::timing when = p.deferred_reset ? rtl::reg::timing::deferred : rtl::reg::timing::enabled;
  const expr not_cleared = s.up ? ~f.start_hit : f.override_;
  const auto add = [&m, when](std::string name, rtl::type of, expr reset, expr first, expr step, std::string comment) {
    m.registers.push_back({.name = std::move(name),
                           .of = of,
                           .when = when,
                           .reset = std::move(reset),
                           .first = std::move(first),
                           .step = std::move(step),
                           .comment = std::move(comment)});
  };
  add("state", rtl::bits(s.n), f.start, rtl::ref("first_state", s.n), rtl::ref("reloaded", s.n), "");
  if (s.w > 0 && p.deferred_reset) {
    // A fractional design of one ratio: period_sel (the long bit) and its
    // copies take reset_sel in the first enabled clock (chosen where the
    // start is the period's end), and chosen with each tick. Written as an
    // and-or for the reason below.
    m.wires.push_back({.name = "ends", .of = rtl::one_bit,
                       .value = rtl::choose(rtl::ref("starting", 1), f.start_hit, f.hit),
                       .comment = "an enabled clock now ends the period (hit is stale until then)", .gap = true});
    m.wires.push_back({.name = "first_sel", .of = rtl::bits(s.w), .value = rtl::choose(f.start_hit, f.chosen, f.reset_index),
                       .comment = "what period_sel loads in the first enabled clock after reset"});
    const expr first_sel = rtl::ref("first_sel", s.w, true);
    const auto taken = [&f](const expr& chosen, const expr& held) {
      const expr load = rtl::replicate(f.hit, chosen->width);
      return (chosen & load) | (held & ~load);
    };
    add("period_sel", rtl::bits(s.w), f.chosen, first_sel, taken(f.chosen, f.period_sel),
        "the ratio of the period under way");
    if (p.select_copies() > 0) {
      const unsigned bits = s.w * p.select_copies();
      add("period_sel_copy", rtl::bits(bits), rtl::concat(std::vector<expr>(p.select_copies(), f.chosen)),
          rtl::concat(std::vector<expr>(p.select_copies(), first_sel)),
          taken(rtl::concat(std::vector<expr>(p.select_copies(), f.chosen)), rtl::ref("period_sel_copy", bits, true)),
          "period_sel again, " + decimal(s.w) + " bits for each run of the state");
    }
  } else if (s.w > 0) {
    // Loaded by rst and by the edge that takes a tick, as an and-or.
    const expr load = rtl::replicate(rtl::ref("rst", 1) | (rtl::ref("ce", 1) & f.hit), s.w);
    m.registers.push_back({.name = "period_sel",
                           .of = rtl::bits(s.w),
                           .when = rtl::reg::timing::every,
                           .step = (f.chosen & load) | (f.period_sel & ~load),
                           .comment = "the ratio of the period under way",
                           .lead = {"Loaded with chosen by rst and by the edge that takes a tick. Written as",
                                    "an and-or rather than an if, so that synthesis keeps the load off the",
                                    "flip flops' clock-enable pins, whose routing is slow."}});
    if (p.select_copies() > 0) {
      const unsigned bits = s.w * p.select_copies();
      const expr copies = rtl::ref("period_sel_copy", bits, true);
      const expr every_load = rtl::replicate(rtl::ref("rst", 1) | (rtl::ref("ce", 1) & f.hit), bits);
      m.registers.push_back(
          {.name = "period_sel_copy",
           .of = rtl::bits(bits),
           .when = rtl::reg::timing::every,
           .step = (rtl::concat(std::vector<expr>(p.select_copies(),
                                                  s.copies_take_sel ? rtl::ref("sel", s.w, true) : f.chosen)) &
                    every_load) |
                   (copies & ~every_load),
           .comment = std::string(s.copies_take_sel ? "sel as period_sel takes it, " : "period_sel again, ") +
                      decimal(s.w) + " bits for each run of the state"});
    }
  }
  for (std::size_t level = 0; level < p.levels.size(); ++level) {
    std::vector<expr> step, first;
    if (level == 0) {
      step = compares(f, f.state, f.target);
      first = compares(f, f.start, f.reset_target);
      if (p.clears_tree) {
        step.push_back(rtl::noted(~cleared(f), "0: the compares beside it are stale"));
        first.push_back(rtl::noted(not_cleared, "NOT the start's clear"));
      }
    } else {
      for (unsigned j = 0; j < p.levels[level]; ++j) {
        const fast::fan_in in = fast::and_inputs(p, static_cast<unsigned>(level), j);
        step.push_back(and_of(f, f.level(level - 1), in));
        first.push_back(in.count == 0 ? not_cleared : rtl::bit_lit(false));
      }
    }
    add(level_name(level), rtl::bits(p.levels[level]), rtl::lit(0, p.levels[level]), rtl::per_bit(first),
        rtl::per_bit(step),
        level == 0 ? "partial compares with the state " + decimal(p.depth) + " enabled clocks before the end"
                   : "ANDs of four registers of the level before");
  }
  if (s.span > 0 && !p.near_from_period_sel)
    add("near", rtl::bits_from(1, s.span), f.near_start,
        rtl::choose(f.start_hit, f.near_next, near_shift(f, f.near_start)),
        rtl::choose(f.hit, f.near_next, near_shift(f, f.near)), "bit m: the period ends m enabled clocks from now");
  if (p.near_from_period_sel) {
    // In the period's first enabled clock, bits 2 and up hold nothing: they
    // are loaded from period_sel's ratio, shifted as the clock shifts them.
    // Written as an and-or rather than a choice, so that synthesis does not
    // take the 0s of the choice for a reset and join it with rst in a LUT.
    const expr first = rtl::replicate(f.first_clock, s.span);
    expr step = (first & rtl::concat({rtl::bit_lit(false), f.near_later})) | (~first & near_shift(f, f.near));
    if (f.ratio_two) step = rtl::group(step) | at_near1(f, f.hit & f.chosen_two());
    add("near", rtl::bits_from(1, s.span), f.near_start, nullptr, step,
        "bit m: the period ends m enabled clocks from now; bits 2 and up not yet in its first");
    if (s.up)
      add("fresh", rtl::one_bit, ~f.override_, nullptr, f.hit, "the state is the start of a period");
  }
  expr first_hit = rtl::bit_lit(false);
  if (p.levels.empty())
    first_hit = p.clears_tree ? rtl::equal(f.start, f.reset_target) & not_cleared : rtl::equal(f.start, f.reset_target);
  if (s.span > 0) first_hit = p.levels.empty() ? first_hit | rtl::bit_of(f.near_start, 1) : rtl::bit_of(f.near_start, 1);
  add("hit", rtl::one_bit, f.start_hit, first_hit, next_hit(f), "the state is the end of the period");
  const unsigned copies = p.flag_copies();
  const auto add_copies = [&](expr reset, expr first, const auto& step, std::string comment) {
    if (copies == 0) return;
    std::vector<expr> resets, firsts, steps;
    for (unsigned g = 1; g <= copies; ++g) {
      resets.push_back(reset);
      firsts.push_back(first);
      steps.push_back(step(f.flag_of(g)));
    }
    add(f.copies_name, rtl::bits_from(1, copies), rtl::per_bit(resets), rtl::per_bit(firsts), rtl::per_bit(steps),
        std::move(comment));
  };
  if (s.up)
    add_copies(f.start_hit, first_hit, [&f](const expr& copy) { return next_hit(f, copy); },
               "hit, for the reload of one group of bits each");
  for (std::size_t level = 0; level < p.lock_levels.size(); ++level) {
    const unsigned width = p.lock_levels[level];
    expr step, first = rtl::lit(0, width);
    if (level == 0) {
      step = rtl::per_bit(lock_compares(f, f.state));
      first = rtl::per_bit(lock_compares(f, f.start));
    } else {
      std::vector<expr> bits;
      for (unsigned j = 0; j < width; ++j) {
        const fast::fan_in in = fast::lock_and_inputs(p, static_cast<unsigned>(level), j);
        bits.push_back(rtl::all_ones(rtl::slice(f.lock_level(level - 1), in.first + in.count - 1, in.first)));
      }
      step = rtl::per_bit(std::move(bits));
    }
    add(lock_level_name(level), rtl::bits(width), rtl::lit(0, width), first, step,
        level == 0 ? "partial compares with all ones" : "ANDs of four registers of the level before");
  }
  if (p.recovers) {
    const expr last = p.lock_levels.empty()
                          ? rtl::all_ones(f.state)
                          : rtl::all_ones(rtl::slice(f.lock_level(p.lock_levels.size() - 1), p.lock_levels.back() - 1, 0));
    add("locked", rtl::one_bit, rtl::bit_lit(false), p.lock_levels.empty() ? rtl::all_ones(f.start) : rtl::bit_lit(false),
        last, "the state was all ones, the lock-up state, " + decimal(p.lock_depth()) + " enabled clocks ago");
  }
  if (!s.up) {
    add("loaded", rtl::one_bit, ~f.override_, f.start_hit, f.hit, "the state is the stepped zero that starts a period");
    // A recovering design's copy also takes loaded: see fast::plan::flag_copies.
    add_copies(~f.override_, f.start_hit,
               [&f, &p](const expr& copy) { return p.recovers ? f.hit & rtl::group(f.loaded | ~copy) : f.hit & ~copy; },
               "loaded, for the reload of one group of bits each");
    if (p.bit_zero_fix) {
      const expr flips = rtl::bit_at(rtl::ref("bit0_flips", static_cast<unsigned>(s.k)), f.chosen);
      add("flip0", rtl::one_bit, ~f.override_ & flips, nullptr, f.hit & flips, "bit 0 of the period's first flip");
    }
  }
  if (p.ahead_taps != 0)
    add("fb_ahead", rtl::one_bit, rtl::parity(f.start & rtl::ref("ahead_taps", s.n)),
        ahead_value(f, rtl::ref("first_state", s.n), f.start, ~f.override_),
        ahead_value(f, ahead_next_state(f), f.state, f.loaded), "^(state & @ahead_taps@), worked out a clock ahead");
  if (p.ahead_fix) {
    const expr flips = rtl::bit_at(rtl::ref("ahead_flips", static_cast<unsigned>(s.k)), f.chosen);
    add("ahead_flip", rtl::one_bit, ~f.override_ & flips, nullptr, f.hit & flips,
        "the period's first flip of ^(state & @ahead_taps@)");
  }
  if (p.deferred_reset) {
    m.deferred = "starting";
    m.first_comment = "the start, stepped once";
    m.registers.push_back(
        {.name = "starting",
         .of = rtl::one_bit,
         .when = rtl::reg::timing::every,
         .step = rtl::ref("rst", 1) | (rtl::ref("starting", 1) & ~rtl::ref("ce", 1)),
         .comment = "rst came; the next enabled clock loads the start, stepped",
         .lead = {"rst only sets starting, so that ce alone enables every other flip flop",
                  "(if both did, each enable would be ce OR rst, a LUT before a global",
                  "buffer, and the slowest path here). The first enabled clock after reset",
                  "loads what reset and that clock would have made: the start, stepped."}});
    if (p.starting_copies > 0) {
      const unsigned c = p.starting_copies;
      const expr copies = rtl::ref("starting_copy", c, true);
      const expr every_starting = rtl::replicate(rtl::ref("starting", 1), c);
      m.registers.push_back({.name = "starting_copy",
                             .of = rtl::bits_from(1, c),
                             .when = rtl::reg::timing::every,
                             .step = rtl::replicate(rtl::ref("rst", 1), c) | (copies & ~rtl::replicate(rtl::ref("ce", 1), c)) |
                                     (~copies & every_starting),
                             .comment = "starting, for " + decimal(fast::reset_fan_out) + " state bits each",
                             .lead = {"Copies of starting, each the first enabled clock's flag of its own",
                                      "flip flops, so that no reset net is large enough for place and route",
                                      "to move it onto a global buffer, whose entry is far from most flip",
                                      "flops. A copy equals starting; the last term, always 0 so, makes each",
                                      "copy a function of its own value even with ce tied high, so that",
                                      "synthesis keeps the copies apart, and brings a copy that differs back."}});
    }
  }
}

// Whether every copy of the reload's flag and of period_sel holds the
// value of the flip flop it copies.
expr copies_agree(const fast_names& f) {
  const fast::plan& p = f.s.p;
  expr agree = rtl::bit_lit(true);
  if (p.flag_copies() > 0)
    agree = rtl::equal(rtl::ref(f.copies_name, p.flag_copies(), true), rtl::replicate(f.starts, p.flag_copies()));
  if (p.select_copies() > 0) {
    // A copy that takes sel holds sel as loaded, period_sel the ratio it
    // picks.
    expr copies = rtl::ref("period_sel_copy", f.s.w * p.select_copies(), true);
    if (f.s.copies_take_sel) {
      std::vector<expr> picked;
      for (std::size_t g = p.select_copies(); g >= 1; --g) picked.push_back(rtl::below(f.select_of(g), f.s.k));
      copies = rtl::concat(std::move(picked));
    }
    const expr same = rtl::equal(copies, rtl::concat(std::vector<expr>(p.select_copies(), f.period_sel)));
    agree = p.flag_copies() > 0 ? agree & same : same;
  }
  return agree;
}

// Bit i of a register's value: of a value set bit by bit, a literal, or
// any other vector.
expr bit_of_value(const expr& value, unsigned i) {
  if (value->kind == rtl::op::per_bit) return value->args.at(i);
  if (value->kind == rtl::op::literal) return rtl::bit_lit(((value->value >> i) & 1u) != 0);
  return rtl::bit_of(value, i);
}

// The state bit that bit i of a register set bit by bit works from: its
// compare's lowest bit, or that of the first register it ANDs; a copy of
// the flag, its run's lowest bit. The clear's own register, the top bit.
unsigned state_bit_of(const fast::plan& p, unsigned n, const std::string& name, unsigned i) {
  const auto from_levels = [&](const std::vector<fast::bit_group>& groups, std::size_t levels, bool lock,
                               const std::string& prefix) -> std::optional<unsigned> {
    for (std::size_t level = levels; level-- > 0;) {
      if (name != prefix + level_name(level)) continue;
      unsigned j = i;
      for (std::size_t l = level; l > 0; --l) {
        const fast::fan_in in = lock ? fast::lock_and_inputs(p, static_cast<unsigned>(l), j)
                                     : fast::and_inputs(p, static_cast<unsigned>(l), j);
        if (in.count == 0) return n - 1;
        j = in.first;
      }
      return j < groups.size() ? groups[j].low % n : n - 1;
    }
    return std::nullopt;
  };
  if (const auto bit = from_levels(p.groups, p.levels.size(), false, "")) return *bit;
  if (const auto bit = from_levels(p.lock_groups, p.lock_levels.size(), true, "lock_")) return *bit;
  return p.reload_groups.at(i + 1).low;  // hit_copy[i + 1] or loaded_copy[i + 1]
}

// With copies of starting: the state and the registers set bit by bit take
// their first value from the copy of the state bits they work from,
// reset_fan_out state bits a copy, so that a copy's flip flops sit
// together; they are enabled by ce alone, their first value chosen in
// their step.
void defer_by_copies(const fast_names& f, rtl::module& m) {
  const fast::plan& p = f.s.p;
  const unsigned copies = p.starting_copies, n = f.s.n;
  if (copies == 0) return;
  const expr all = rtl::ref("starting_copy", copies, true);
  const auto copy_of = [&all](unsigned state_bit) { return rtl::bit_of(all, state_bit / fast::reset_fan_out + 1); };
  for (rtl::reg& r : m.registers) {
    if (r.when != rtl::reg::timing::deferred) continue;
    const bool by_bit = r.step->kind == rtl::op::per_bit;
    if (r.name != "state" && !by_bit) continue;
    if (by_bit) {
      std::vector<expr> bits;
      for (unsigned i = 0; i < r.step->args.size(); ++i)
        bits.push_back(rtl::choose(copy_of(state_bit_of(p, n, r.name, i)), bit_of_value(r.first, i), r.step->args[i]));
      r.step = rtl::per_bit(std::move(bits));
    } else {
      // Runs of the state that share a copy, high bits first.
      std::vector<expr> runs;
      for (unsigned low = 0; low < n; low += fast::reset_fan_out) {
        const unsigned high = std::min(n, low + fast::reset_fan_out) - 1;
        runs.insert(runs.begin(),
                    rtl::group(rtl::choose(copy_of(low), rtl::slice(r.first, high, low), rtl::slice(r.step, high, low))));
      }
      // A wire, so that a printer may write each run's choice outside the
      // process.
      m.wires.push_back({.name = "state_next",
                         .of = rtl::bits(n),
                         .value = runs.size() == 1 ? runs[0] : rtl::concat(std::move(runs)),
                         .comment = "the state's next value: first_state by each run's copy of starting, else reloaded"});
      r.step = rtl::ref("state_next", n);
    }
    r.when = rtl::reg::timing::held;
    r.first = nullptr;
    r.reset = nullptr;
  }
}

// What the proof reads: bit m of probe_due is the prediction, tree and
// near together, that the end comes m enabled clocks from now.
void add_probes(const fast_names& f, rtl::module& m) {
  const fast_view& s = f.s;
  const fast::plan& p = s.p;
  m.outputs.push_back({.port = "probe_state", .value = f.state, .gap = true});
  if (s.w > 0) m.outputs.push_back({.port = "probe_period_sel", .value = f.period_sel});
  if (!s.up) m.outputs.push_back({.port = "probe_loaded", .value = f.loaded});
  if (s.up && p.near_from_period_sel) m.outputs.push_back({.port = "probe_fresh", .value = f.first_clock});
  std::vector<expr> due{f.hit};
  for (unsigned m_ = 1; m_ <= s.span; ++m_) {
    expr near = rtl::bit_of(f.near, m_);
    if (p.near_from_period_sel && m_ >= 2) near = rtl::group(rtl::choose(f.first_clock, rtl::bit_of(f.near_later, m_), near));
    due.push_back(m_ < p.depth ? rtl::group(rtl::all_ones(f.level(p.depth - 1 - m_))) | near : near);
  }
  m.outputs.push_back({.port = "probe_due", .value = rtl::per_bit(std::move(due))});
  if (p.bit_zero_fix) m.outputs.push_back({.port = "probe_flip0", .value = rtl::ref("flip0", 1)});
  if (p.deferred_reset) m.outputs.push_back({.port = "probe_starting", .value = rtl::ref("starting", 1)});
  if (p.flag_copies() + p.select_copies() > 0) m.outputs.push_back({.port = "probe_copies_agree", .value = copies_agree(f)});
  if (p.starting_copies > 0)
    m.outputs.push_back({.port = "probe_starting_agree",
                         .value = rtl::equal(rtl::ref("starting_copy", p.starting_copies, true),
                                             rtl::replicate(rtl::ref("starting", 1), p.starting_copies))});
}

}  // namespace

rtl::module fast_form(const hdl_design& d, const fast::plan& p, bool probes) {
  const fast_view s{d, p};
  const fast_names f{s};
  rtl::module m;
  m.name = d.name;
  m.header = fast_module_header(d, p);
  add_hook(d.design, m);
  add_ports(s, probes, m);
  add_constants(s, m);
  add_step_functions(s.n, {"One enabled clock of the register, and any number of them: the",
                           "history that reset loads for @start_state@ is worked out from these."},
                     m);
  add_registers(f, m);
  defer_by_copies(f, m);
  add_selections(f, m);
  // An unknown state or period_sel shows as unknown on tick, and so does an
  // unknown starting.
  const expr starting = rtl::ref("starting", 1);
  const expr tick_at =
      p.deferred_reset
          ? rtl::unknown_if(rtl::group(rtl::choose(starting, f.start_hit, rtl::unknown_if(f.hit, f.state))), starting)
          : rtl::unknown_if(f.hit, s.w > 0 ? rtl::concat({f.state, f.period_sel}) : f.state);
  m.outputs.push_back({.port = "tick", .value = rtl::ref("ce", 1) & ~rtl::ref("rst", 1) & tick_at});
  if (probes) add_probes(f, m);
  return m;
}

fast::plan plan_of(const hdl_design& d) {
  return d.fractions.empty() ? fast::plan_for(d.design) : fast::plan_for(d.design, d.fractions.size());
}

}  // namespace tapdiv::hdl
