// The proof's top module: both styles side by side, the promises of the
// header as assertions, and the invariants that make them inductive.
#include "formal_form.hpp"

#include "fast_header.hpp"
#include "form_parts.hpp"

namespace tapdiv::hdl {
namespace {

using rtl::expr;

std::vector<std::string> top_header(const fast_view& s) {
  const std::string& name = s.d.name;
  std::vector<std::string> lines{
      name + "_formal: proves that " + name + "_fast gives the same tick as " + name + "_compact",
      "in every clock after the first reset, whatever clk, rst, ce and sel do.",
      "Written by tapdiv-hdl " + s.d.version + " from the command line",
      "  " + s.d.command_line,
      "Asserted in every clock after the first reset:",
      "  - tick is the same in both designs;",
      "  - tick is never high with ce low, nor with rst high;",
      "  - the register is never in a state from which it can never tick again (on",
      "    a cycle of " + decimal(longest_short_cycle) + " clocks or fewer off the cycle from zero, the lock-up state",
      "    among them);",
      "  - the invariants that make the proof inductive: both registers are equal",
      std::string("    (") + (s.up ? "and so is period_sel" : "but in the stepped zero that starts a period down") +
          "), and each",
      "    stage of the pipeline predicts exactly the end that comes that many",
      std::string("    enabled clocks later") +
          (s.p.deferred_reset ? "; from reset to the enabled clock in which the fast" : "."),
  };
  // Finishes the sentence that the list's last line leaves open under the same condition; the two
  // tests must change together.
  if (s.p.deferred_reset) lines.push_back("    design takes its start, the compact one is at its start instead.");
  if (s.p.flag_copies() + s.p.select_copies() + s.p.starting_copies > 0)
    lines.push_back("    The fast design's copies that bound its fan-out hold what they copy.");
  // The fractional proof looks for the line that starts with "Prove it with" to put its own lines
  // before it. With other wording there, they would land at the header's end.
  lines.insert(lines.end(), {
      "Prove it with Yosys and Z3 (base case, then induction):",
      "  yosys -p 'read_verilog -formal " + name + "_formal.v; prep -top " + name + "_formal;",
      "           async2sync; dffunmap; write_smt2 -wires " + name + "_formal.smt2'",
      "  yosys-smtbmc -s z3 --unroll -t 4 " + name + "_formal.smt2",
      "  yosys-smtbmc -s z3 --unroll -i -t 4 " + name + "_formal.smt2",
      "Both print PASSED and exit 0 when the designs agree.",
  });
  return lines;
}

// The probes of both designs, each on a wire of its own.
void add_instances(const fast_view& s, rtl::module& m) {
  const std::string& name = s.d.name;
  // Declares a wire without a value: an output port of one of the instances below drives it. Each
  // conditional net here therefore needs a port connection under the same condition further down.
  const auto net = [&m](std::string wire, rtl::type of) { m.wires.push_back({.name = std::move(wire), .of = of}); };
  net("tick_compact", rtl::one_bit);
  net("tick_fast", rtl::one_bit);
  net("compact_state", rtl::bits(s.n));
  net("fast_state", rtl::bits(s.n));
  // Counting down, the compact design's period_sel is not probed, and the assertions look ratios
  // up by the fast design's instead.
  if (s.up && s.w > 0) net("compact_period_sel", rtl::bits(s.w));
  if (s.w > 0) net("fast_period_sel", rtl::bits(s.w));
  if (!s.up) net("fast_loaded", rtl::one_bit);
  if (s.up && s.p.near_from_period_sel) net("fast_fresh", rtl::one_bit);
  // Bit m of this vector is the fast design's claim that the period's end is m enabled clocks
  // away, with bit 0 for the present clock.
  net("fast_due", rtl::bits(s.span + 1));
  if (s.p.bit_zero_fix) net("fast_flip0", rtl::one_bit);
  if (s.p.deferred_reset) net("fast_starting", rtl::one_bit);
  const bool copies = s.p.flag_copies() + s.p.select_copies() > 0;
  if (copies) net("fast_copies_agree", rtl::one_bit);
  if (s.p.starting_copies > 0) net("fast_starting_agree", rtl::one_bit);

  // Both instances read the very same nets, which nothing in this module drives, so the solver may
  // choose any sequence of inputs but cannot give the two designs different ones.
  std::vector<std::pair<std::string, std::string>> inputs{{"clk", "clk"}, {"rst", "rst"}, {"ce", "ce"}};
  if (s.w > 0) inputs.emplace_back("sel", "sel");
  rtl::instance compact{.module = name + "_compact", .name = "compact", .ports = inputs};
  compact.ports.emplace_back("probe_state", "compact_state");
  if (s.up && s.w > 0) compact.ports.emplace_back("probe_period_sel", "compact_period_sel");
  // The fractional proof inserts its probes before the port named tick and finds the instances and
  // several wires by name, so these names are shared with it.
  compact.ports.emplace_back("tick", "tick_compact");
  rtl::instance fast{.module = name + "_fast", .name = "fast", .ports = inputs};
  fast.ports.emplace_back("probe_state", "fast_state");
  if (s.w > 0) fast.ports.emplace_back("probe_period_sel", "fast_period_sel");
  if (!s.up) fast.ports.emplace_back("probe_loaded", "fast_loaded");
  if (s.up && s.p.near_from_period_sel) fast.ports.emplace_back("probe_fresh", "fast_fresh");
  fast.ports.emplace_back("probe_due", "fast_due");
  if (s.p.bit_zero_fix) fast.ports.emplace_back("probe_flip0", "fast_flip0");
  if (s.p.deferred_reset) fast.ports.emplace_back("probe_starting", "fast_starting");
  if (copies) fast.ports.emplace_back("probe_copies_agree", "fast_copies_agree");
  if (s.p.starting_copies > 0) fast.ports.emplace_back("probe_starting_agree", "fast_starting_agree");
  fast.ports.emplace_back("tick", "tick_fast");
  m.instances = {compact, fast};

  // Feeds itself back, so it stays high once a clock edge has seen rst high. The initial 0 keeps
  // the base case from asserting anything about registers not yet reset.
  m.registers.push_back({.name = "started",
                         .of = rtl::one_bit,
                         .when = rtl::reg::timing::every,
                         .step = rtl::ref("rst", 1) | rtl::ref("started", 1),
                         .lead = {"High from the first reset on: before it the registers hold anything."},
                         .initial = rtl::bit_lit(false)});
}

// Keeps the order of the design's patterns, because period_sel is used directly as the index into
// this table.
std::vector<rtl::table_entry> patterns(const wide::design& design) {
  std::vector<rtl::table_entry> out;
  for (const std::uint64_t p : design.patterns) out.push_back({p, ""});
  return out;
}

// Refers to wires, started and the function ahead by name and width only, so these must match what
// formal_top_form adds to the module.
void add_assertions(const fast_view& s, rtl::module& m) {
  const unsigned n = s.n;
  const fast::plan& p = s.p;
  const expr compact_state = rtl::ref("compact_state", n);
  const expr fast_state = rtl::ref("fast_state", n);
  const expr tick_fast = rtl::ref("tick_fast", 1);
  const expr period_end = rtl::ref("period_end", n);
  const expr loaded = rtl::ref("loaded", 1);
  const expr fast_period_sel = rtl::ref("fast_period_sel", s.w, true);
  const expr compact_period_sel = rtl::ref("compact_period_sel", s.w, true);
  const expr index0 = rtl::index_lit(0, 1);
  m.tables.push_back({.name = "patterns", .type_name = "pattern_table", .of = rtl::bits(n), .entries = patterns(s.d.design)});
  // Counting up, a period runs from zero to its ratio's pattern, so the end depends on the ratio.
  // Counting down it runs from the pattern to zero, so the end is fixed and the pattern marks the
  // start.
  if (s.up) {
    m.wires.push_back({.name = "period_end",
                       .of = rtl::bits(n),
                       .value = rtl::table_at("patterns", s.w > 0 ? compact_period_sel : index0, n),
                       .gap = true,
                       .own_line = true});
  } else {
    m.wires.push_back({.name = "period_end", .of = rtl::bits(n), .value = rtl::lit(0, n), .gap = true});
    m.wires.push_back({.name = "loaded", .of = rtl::one_bit, .value = rtl::ref("fast_loaded", 1)});
    m.wires.push_back({.name = "period_pattern",
                       .of = rtl::bits(n),
                       .value = rtl::table_at("patterns", s.w > 0 ? fast_period_sel : index0, n),
                       .own_line = true});
  }
  const expr started = rtl::ref("started", 1);
  // Each assertion is a guard and what must hold under it. An implication "a needs b" is written
  // as b | ~a, as in the next checks: tick high needs ce high.
  const auto check = [&m](expr guard, expr holds) { m.assertions.push_back({std::move(guard), std::move(holds)}); };
  check(started, rtl::equal(tick_fast, rtl::ref("tick_compact", 1)));
  check(started, rtl::ref("ce", 1) | ~tick_fast);
  check(started, ~rtl::ref("rst", 1) | ~tick_fast);
  // Rules out select codes that no ratio uses, from which the induction could otherwise start.
  // With 3 ratios and 2 bits, code 3 is excluded; with 4 ratios every code is valid, and the bound
  // 4 would not fit in 2 bits.
  if (s.w > 0 && (std::size_t{1} << s.w) > s.k) {
    const expr k = rtl::index_lit(s.k, s.w);
    if (s.up) check(started, rtl::less(compact_period_sel, k));
    check(started, rtl::less(fast_period_sel, k));
  }
  // The induction step starts from any state the assertions allow, so cycles that never reach a
  // tick have to be excluded one state at a time.
  for (const std::uint64_t stuck : never_ticking_states(s.d.design))
    check(started, ~rtl::equal(compact_state, rtl::lit(stuck, n)));
  // Between reset and the enabled clock that loads the fast design, the
  // compact one waits at its start and the fast one's registers are stale.
  expr in_step = started;
  // With a deferred reset, the checks that compare registers are suspended while starting is high.
  // In that time only the compact register's start is asserted: zero counting up, the first
  // ratio's pattern counting down.
  if (p.deferred_reset) {
    const expr starting = rtl::ref("fast_starting", 1);
    check(started & starting, rtl::equal(compact_state, rtl::lit(s.up ? 0 : s.d.design.patterns[0], n)));
    in_step = started & ~starting;
  }
  if (s.up) {
    check(in_step, rtl::equal(fast_state, compact_state));
    if (s.w > 0) check(in_step, rtl::equal(fast_period_sel, compact_period_sel));
    // fresh: the first enabled clock of a period, which shows the start.
    if (p.near_from_period_sel) check(in_step, ~rtl::ref("fast_fresh", 1) | rtl::equal(compact_state, rtl::lit(0, n)));
  } else {
    // In the clock where loaded is high the fast register holds stepped_zero while the compact one
    // holds the period's pattern; in the others the two are equal. The next check pins the compact
    // side of that exception.
    check(in_step, rtl::equal(fast_state, rtl::choose(loaded, rtl::lit(p.stepped_zero, n), compact_state)));
    check(in_step, ~loaded | rtl::equal(compact_state, rtl::ref("period_pattern", n)));
    if (p.bit_zero_fix) {
      // One bit for each ratio, picked by period_sel. With bit0_flips 10, flip0 must be high in
      // the loaded clock of ratio 1, and low for ratio 0 and whenever loaded is low.
      const auto k = static_cast<unsigned>(s.k);
      m.constants.push_back({.name = "bit0_flips", .of = rtl::bits(k), .value = p.bit0_flips});
      check(in_step, rtl::equal(rtl::ref("fast_flip0", 1), loaded & rtl::bit_at(rtl::ref("bit0_flips", k), fast_period_sel)));
    }
  }
  if (p.flag_copies() + p.select_copies() > 0) check(in_step, rtl::ref("fast_copies_agree", 1));
  // Guarded by started and not in_step, since these copies must also agree during the very clocks
  // in which starting is high.
  if (p.starting_copies > 0) check(started, rtl::ref("fast_starting_agree", 1));
  const expr fast_due = rtl::ref("fast_due", s.span + 1, true);
  // Steps the compact state m_ clocks ahead and compares it with the end. With depth 2 and span 3,
  // bits 0 and 1 must match that in every clock, while bits 2 and 3 may be high only when loaded
  // is. Counting up there is no wire named loaded, so span has to stay below depth there.
  for (unsigned m_ = 0; m_ <= s.span; ++m_) {
    const expr due = rtl::equal(rtl::call("ahead", {compact_state, rtl::number(m_)}, n), period_end);
    check(in_step, rtl::equal(rtl::bit_of(fast_due, m_), m_ < p.depth ? due : loaded & due));
  }
}

}  // namespace

// The module made here is also the starting point of add_fraction_proof, which renames, replaces
// and inserts parts of it.
rtl::module formal_top_form(const hdl_design& d, const fast::plan& p) {
  const fast_view s{d, p};
  rtl::module m;
  m.name = d.name + "_formal";
  m.header = top_header(s);
  add_inputs(d.design, m);
  add_feedback_constants(d.design, m);
  add_step_functions(s.n, {}, m);
  add_instances(s, m);
  add_assertions(s, m);
  return m;
}

}  // namespace tapdiv::hdl
