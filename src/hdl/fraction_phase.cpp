// The phase unit: the one-clock build steps the phase at the edge that
// starts a period; the pipelined one steps it during the period, a digit
// per clock, in two passes over the phase register, which turns by a digit
// each clock so that the digit worked on is always its lowest: pass 1 only
// finds whether phase >= Q - R (the carry out of phase + R - Q), which says
// whether the next period is long; pass 2 writes phase + R, or phase + R - Q
// when it is, in place. The register is back in place after each pass.
#include "fraction_phase.hpp"

#include <algorithm>
#include <bit>

namespace tapdiv::hdl {
namespace {

using rtl::expr;

// The widest digit: a carry chain of 10 bits (the digit, its carry in and
// out) is short beside the register's 64-bit compare.
constexpr unsigned widest_digit = 8;

// Bits of the serial unit's slack that one copy of fresh clears.
constexpr unsigned serial_bits_per_copy = 2;

std::uint64_t masked(std::uint64_t value, unsigned bits) {
  return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// One table of a value per ratio, entry i for ratio i.
rtl::table ratio_table(const hdl_design& d, std::string name, unsigned width, std::string lead,
                       const auto& of) {
  rtl::table t{.name = std::move(name), .type_name = "phase_table", .of = rtl::bits(width), .lead = {std::move(lead)}};
  for (const ratio::value& q : d.fractions)
    t.entries.push_back({masked(of(q), width), "ratio " + ratio::fraction_text(q)});
  return t;
}

// A wire name for the entry of table that index selects, by its name.
expr ratio_wire(rtl::module& m, std::string name, std::string table, const expr& index, unsigned width) {
  m.wires.push_back({.name = name, .of = rtl::bits(width), .value = rtl::table_at(std::move(table), index, width)});
  return rtl::ref(std::move(name), width, true);
}

std::uint64_t first_phase_of(const ratio::value& q) { return ratio::next_period(q, ratio::start_phase(q)).phase; }

bool all_fractional(const hdl_design& d) {
  return std::all_of(d.fractions.begin(), d.fractions.end(), [](const ratio::value& q) { return q.fractional(); });
}

// first_long: a run's first period is long, for a fractional ratio.
void add_first_long(const hdl_design& d, const expr& index, rtl::module& m) {
  expr value = rtl::bit_lit(true);
  if (!all_fractional(d)) {
    rtl::table t{.name = "first_longs", .type_name = "long_table", .of = rtl::bits(1),
                 .lead = {"Whether a run's first period is long: a whole ratio's periods are all short."}};
    for (const ratio::value& q : d.fractions) t.entries.push_back({q.fractional() ? 1u : 0u, "ratio " + ratio::fraction_text(q)});
    m.tables.push_back(std::move(t));
    m.wires.push_back({.name = "first_long_entry", .of = rtl::bits(1), .value = rtl::table_at("first_longs", index, 1)});
    value = rtl::bit_of(rtl::ref("first_long_entry", 1, true), 0);
  }
  m.wires.push_back({.name = "first_long", .of = rtl::one_bit, .value = value,
                     .comment = "a run's first period is long", .gap = true});
}

// Whether a period that goes on with the run is long, from the unit's
// long_bit. Only an upset unit (a phase of Q or more, long_after high)
// says long for a whole ratio; where the form asks, first_long, which is
// 0 for a whole ratio, masks that off.
expr run_long(const hdl_design& d, const phase_inputs& in, const expr& long_bit) {
  return in.whole_short && !all_fractional(d) ? long_bit & rtl::ref("first_long", 1) : long_bit;
}

expr one_clock_unit(const hdl_design& d, const phase_shape& s, const phase_inputs& in, rtl::module& m) {
  const unsigned p = s.phase_bits;
  const expr index = in.new_index ? in.new_index : rtl::index_lit(0, 1);
  const expr phase = rtl::ref("phase", p, true);
  m.tables.push_back(ratio_table(d, "advances", p, "What a period adds to the phase: the remainder R of q = I + R/Q.",
                                 [](const ratio::value& q) { return q.remainder; }));
  m.tables.push_back(ratio_table(d, "wrap_afters", p, "A period is long when the phase is above Q - R - 1.",
                                 [](const ratio::value& q) { return q.denominator - q.remainder - 1; }));
  m.tables.push_back(ratio_table(d, "wrap_backs", p, "Added to the phase when it wraps: R - Q, modulo 2 to the width.",
                                 [](const ratio::value& q) { return q.remainder - q.denominator; }));
  m.tables.push_back(ratio_table(d, "first_phases", p, "The phase after a run's first period, the long one.", first_phase_of));
  if (s.recovering)
    m.tables.push_back(ratio_table(d, "last_phases", p, "The largest phase of each ratio, Q - 1.",
                                   [](const ratio::value& q) { return q.denominator - 1; }));
  const auto per_ratio = [&](std::string name, std::string table) { return ratio_wire(m, name, table, index, p); };
  const expr advance = per_ratio("advance", "advances");
  const expr wrap_after = per_ratio("wrap_after", "wrap_afters");
  const expr wrap_back = per_ratio("wrap_back", "wrap_backs");
  const expr first_phase = per_ratio("first_phase", "first_phases");
  add_first_long(d, index, m);
  // A reset through the test hook goes on from hook_phase.
  expr run_phase = phase;
  if (in.hooked) {
    m.wires.push_back({.name = "run_phase", .of = rtl::bits(p), .value = rtl::choose(in.hooked, in.hook_phase, phase),
                       .comment = "the phase before the period that starts"});
    run_phase = rtl::ref("run_phase", p, true);
  }
  m.wires.push_back({.name = "wraps",
                     .of = rtl::one_bit,
                     .value = rtl::less(wrap_after, run_phase),
                     .lead = {"Going on with the run: the phase advances by R modulo Q."},
                     .gap = true,
                     .note = "the run goes on with a long period"});
  const expr wraps = rtl::ref("wraps", 1);
  m.wires.push_back({.name = "phase_step", .of = rtl::bits(p), .value = rtl::choose(wraps, wrap_back, advance)});
  const expr continues = in.hooked ? rtl::group(in.continues) | rtl::group(in.hooked) : in.continues;
  expr goes_on = continues;
  if (s.recovering) {
    // A phase past Q - 1, which only an upset leaves, starts the run's phases again.
    m.wires.push_back({.name = "phase_valid", .of = rtl::one_bit,
                       .value = ~rtl::less(per_ratio("last_phase", "last_phases"), run_phase),
                       .comment = "the phase is below Q"});
    goes_on = goes_on & rtl::ref("phase_valid", 1);
  }
  m.wires.push_back({.name = "next_long", .of = rtl::one_bit, .value = rtl::choose(continues, run_long(d, in, wraps), rtl::ref("first_long", 1))});
  m.wires.push_back({.name = "next_phase", .of = rtl::bits(p),
                     .value = rtl::choose(goes_on, rtl::plus(run_phase, rtl::ref("phase_step", p, true)), first_phase)});
  m.wires.push_back({.name = "phase_d", .of = rtl::bits(p), .value = rtl::choose(in.starts, rtl::ref("next_phase", p, true), phase)});
  m.registers.push_back({.name = "phase",
                         .of = rtl::bits(p),
                         .when = rtl::reg::timing::every,
                         .step = rtl::ref("phase_d", p, true),
                         .lead = {"The phase, (j * R + Q - 1) mod Q after the run's j-th period, steps as a period starts."}});
  return rtl::ref("next_long", 1);
}

// Chunk c of each ratio's value, entry i * digits + c.
rtl::table digit_table(const hdl_design& d, const phase_shape& s, std::string name, std::string lead,
                       const auto& of) {
  rtl::table t{.name = std::move(name), .type_name = "digit_table", .of = rtl::bits(s.digit_bits), .lead = {std::move(lead)}};
  for (const ratio::value& q : d.fractions) {
    const std::uint64_t v = masked(of(q), s.width());
    for (unsigned c = 0; c < s.digits; ++c)
      t.entries.push_back({masked(c * s.digit_bits >= 64 ? 0 : v >> (c * s.digit_bits), s.digit_bits),
                           "ratio " + ratio::fraction_text(q) + ", digit " + std::to_string(c)});
  }
  return t;
}

// The wire name, d + 1 bits: the d-bit a + b + carry_in and its carry out
// (synthesis takes the one-bit term as the adder's carry in).
void add_digit_sum(rtl::module& m, std::string name, const expr& a, const expr& b, const expr& carry_in,
                   std::string comment) {
  const unsigned d = a->width;
  const expr zero = rtl::lit(0, 1);
  m.wires.push_back({.name = std::move(name), .of = rtl::bits(d + 1),
                     .value = rtl::plus(rtl::plus(rtl::concat({zero, a}), rtl::concat({zero, b})),
                                        rtl::concat({rtl::lit(0, d), carry_in})),
                     .comment = std::move(comment)});
}

// ~e, without a double negation.
expr negated(const expr& e) { return e->kind == rtl::op::bit_not ? e->args[0] : ~e; }

// A register of every clock. Its next value is a wire of its own where it
// chooses: VHDL chooses among values only outside a process.
void add_every(rtl::module& m, std::string name, rtl::type of, expr step, std::string lead) {
  if (step->kind == rtl::op::choose) {
    m.wires.push_back({.name = name + "_d", .of = of, .value = std::move(step)});
    step = rtl::ref(name + "_d", of.width, of.vector);
  }
  m.registers.push_back({.name = std::move(name), .of = of, .when = rtl::reg::timing::every, .step = std::move(step),
                         .lead = {std::move(lead)}});
}

// The test hook's period, the one after phase hook_phase in a run of the
// new ratio: the wires hook_long (it is long) and hook_after (the phase
// after it), from its tables. Chosen by hooked although only read where it
// is 1 (else `otherwise`), so that a lint sees no comparison of constants
// in a testbench's instance.
void add_hook_period(const hdl_design& d, const phase_shape& s, const phase_inputs& in, const expr& otherwise,
                     rtl::module& m) {
  const unsigned w = s.width();
  const expr new_index = in.new_index ? in.new_index : rtl::index_lit(0, 1);
  const expr widened = w > s.phase_bits ? rtl::concat({rtl::lit(0, w - s.phase_bits), in.hook_phase}) : in.hook_phase;
  m.wires.push_back({.name = "hook_start", .of = rtl::bits(w), .value = rtl::choose(in.hooked, widened, otherwise),
                     .comment = "the phase before the test hook's period"});
  const expr hook_phase = rtl::ref("hook_start", w, true);
  m.tables.push_back(ratio_table(d, "wrap_ats", w, "A period is long when the phase before it is Q - R or more.",
                                 [](const ratio::value& q) { return q.denominator - q.remainder; }));
  m.tables.push_back(ratio_table(d, "advances", w, "What a period adds to the phase: R.", [](const ratio::value& q) { return q.remainder; }));
  m.tables.push_back(ratio_table(d, "wrap_backs", w, "Added to the phase when it wraps: R - Q, modulo 2 to the width.",
                                 [](const ratio::value& q) { return q.remainder - q.denominator; }));
  const auto per_ratio = [&](std::string name, std::string table) { return ratio_wire(m, name, table, new_index, w); };
  const expr wrap_at = per_ratio("hook_wrap_at", "wrap_ats");
  const expr wrap_back = per_ratio("hook_wrap_back", "wrap_backs");
  const expr advance = per_ratio("hook_advance", "advances");
  m.wires.push_back({.name = "hook_long", .of = rtl::one_bit, .value = ~rtl::group(rtl::less(hook_phase, wrap_at)),
                     .lead = {"The test hook's period: the one after phase start_phase in a run."}, .gap = true,
                     .note = "the test hook's period is long"});
  m.wires.push_back({.name = "hook_step", .of = rtl::bits(w), .value = rtl::choose(rtl::ref("hook_long", 1), wrap_back, advance)});
  m.wires.push_back({.name = "hook_after", .of = rtl::bits(w), .value = rtl::plus(hook_phase, rtl::ref("hook_step", w, true)),
                     .comment = "the phase after it"});
}

expr pipelined_unit(const hdl_design& d, const phase_shape& s, const phase_inputs& in, rtl::module& m) {
  const unsigned w = s.width(), dg = s.digit_bits;
  const unsigned a = static_cast<unsigned>(std::countr_zero(s.digits));  // bits of a digit's number
  const unsigned cw = a + 2;
  const expr phase = rtl::ref("phase", w, true);
  const expr count = rtl::ref("digit_count", cw, true);
  const expr begun = rtl::ref("begun", 1), fresh = rtl::ref("fresh", 1), carry = rtl::ref("carry", 1);
  const expr long_after = rtl::ref("long_after", 1);
  const expr period_index = in.period_index ? in.period_index : rtl::index_lit(0, 1);
  m.tables.push_back(ratio_table(d, "first_phases", w, "The phase after a run's first period, the long one.", first_phase_of));
  m.tables.push_back(digit_table(d, s, "advance_digits", "What a period adds to the phase, R of q = I + R/Q, digit by digit.",
                                 [](const ratio::value& q) { return q.remainder; }));
  m.tables.push_back(digit_table(d, s, "wrap_digits", "R - Q modulo 2 to the width, digit by digit: phase + R - Q carries out when the next period is long.",
                                 [](const ratio::value& q) { return q.remainder - q.denominator; }));
  if (s.recovering)
    // Digit c of Q - 1: the phase is out of range when it is above Q - 1.
    m.tables.push_back(digit_table(d, s, "last_digits", "Q - 1, digit by digit: the largest phase.",
                                   [](const ratio::value& q) { return q.denominator - 1; }));
  const expr new_index = in.new_index ? in.new_index : rtl::index_lit(0, 1);
  add_first_long(d, new_index, m);
  expr run_first = rtl::ref("first_long", 1);
  if (in.hooked) {
    // A reset through the test hook starts the period after hook_phase,
    // worked out from it at once (a parameter: no logic in a design).
    add_hook_period(d, s, in, rtl::ref("phase", w, true), m);
    run_first = rtl::choose(in.hooked, rtl::ref("hook_long", 1), run_first);
  }
  m.wires.push_back({.name = "next_long", .of = rtl::one_bit, .value = rtl::choose(in.continues, run_long(d, in, long_after), run_first),
                     .comment = "the period that starts at this edge is long"});

  // Where the work is: digit_count runs 0 to 2 * digits - 1 (pass 1, then
  // pass 2) and then holds with its top bit set, until begun restarts it.
  const expr done = rtl::bit_of(count, a + 1);
  const expr second = rtl::bit_of(count, a);
  const expr chunk = a ? rtl::slice(count, a - 1, 0) : expr{};
  // With one digit each digit is the first and the last.
  const auto last_digit_of_pass1 = [&](const expr& e) { return a ? e & rtl::all_ones(chunk) : e; };
  const auto after_first_digit = [&](const expr& c) { return a ? c & ~rtl::group(rtl::equal(chunk, rtl::lit(0, a))) : rtl::bit_lit(false); };
  m.wires.push_back({.name = "working", .of = rtl::one_bit, .value = ~begun & ~done,
                     .lead = {"The work for the next period: a digit of the phase each clock."},
                     .gap = true, .note = "a digit is worked on in this clock"});
  const expr working = rtl::ref("working", 1);
  std::vector<expr> index_parts;
  if (in.period_index) index_parts.push_back(period_index);
  if (a) index_parts.push_back(chunk);
  expr digit_index = rtl::index_lit(0, 1);
  if (!index_parts.empty()) {
    const unsigned iw = (in.period_index ? period_index->width : 0) + a;
    m.wires.push_back({.name = "digit_index", .of = rtl::bits(iw), .value = rtl::concat(index_parts),
                       .comment = "the ratio and the digit"});
    digit_index = rtl::ref("digit_index", iw, true);
  }
  const expr low = rtl::slice(phase, dg - 1, 0);
  const expr wrap_digit = ratio_wire(m, "wrap_digit", "wrap_digits", digit_index, dg);
  const expr advance_digit = ratio_wire(m, "advance_digit", "advance_digits", digit_index, dg);
  m.wires.push_back({.name = "operand", .of = rtl::bits(dg),
                     .value = rtl::choose(~second | long_after, wrap_digit, advance_digit),
                     .comment = "pass 1 compares, pass 2 adds R or R - Q"});
  add_digit_sum(m, "sum", low, rtl::ref("operand", dg, true), after_first_digit(carry),
                "the digit's sum and its carry out");
  const expr sum = rtl::ref("sum", dg + 1, true);
  const expr carry_out = rtl::bit_of(sum, dg);
  expr restart = begun & fresh;
  expr count_restart = begun;
  if (s.recovering) {
    // Compared from the lowest digit up: the phase is above Q - 1 so far
    // when this digit is above Q - 1's, or equal to it and the phase was
    // above in the digits below.
    m.wires.push_back({.name = "last_digit", .of = rtl::bits(dg), .value = rtl::table_at("last_digits", digit_index, dg)});
    const expr last = rtl::ref("last_digit", dg, true);
    m.wires.push_back({.name = "above_last", .of = rtl::one_bit,
                       .value = rtl::less(last, low) | (rtl::equal(last, low) & after_first_digit(rtl::ref("bound_carry", 1))),
                       .comment = "the phase is above Q - 1 in its digits so far"});
    // A phase of Q or more, which only an upset leaves, starts the run's phases again.
    m.wires.push_back({.name = "out_of_range", .of = rtl::one_bit,
                       .value = last_digit_of_pass1(working & ~second) & rtl::ref("above_last", 1),
                       .comment = "pass 1 found the phase at Q or more"});
    restart = restart | rtl::ref("out_of_range", 1);
    count_restart = count_restart | rtl::ref("out_of_range", 1);
  }
  m.wires.push_back({.name = "restart", .of = rtl::one_bit, .value = restart, .comment = "the phase starts as a run's"});

  const auto every = [&m](std::string name, rtl::type of, expr step, std::string lead) {
    add_every(m, std::move(name), of, std::move(step), std::move(lead));
  };
  every("begun", rtl::one_bit, in.starts, "A period started at the last edge.");
  every("fresh", rtl::one_bit,
        in.hooked ? in.starts & negated(in.continues) & ~in.hooked : in.starts & negated(in.continues),
        "And it started a run (not through the test hook, which loads its phase at once).");
  const expr turned = w > dg ? rtl::slice(phase, w - 1, dg) : expr{};
  const auto rotated = [&](const expr& digit) { return turned ? rtl::concat({digit, turned}) : digit; };
  expr phase_step = rtl::choose(rtl::ref("restart", 1), rtl::table_at("first_phases", period_index, w),
                                rtl::group(rtl::choose(working, rotated(rtl::group(rtl::choose(second, rtl::slice(sum, dg - 1, 0), low))), phase)));
  if (in.hooked) phase_step = rtl::choose(in.hooked, rtl::ref("hook_after", w, true), rtl::group(phase_step));
  every("phase", rtl::bits(w), phase_step,
        "The phase, (j * R + Q - 1) mod Q after the run's j-th period, turned a digit each working clock.");
  every("digit_count", rtl::bits(cw),
        rtl::choose(count_restart, rtl::lit(0, cw), rtl::group(rtl::choose(done, count, rtl::plus(count, rtl::lit(1, cw))))),
        "The digit worked on next, and the pass.");
  if (a) every("carry", rtl::one_bit, carry_out, "The carry into the next digit.");
  if (a && s.recovering)
    every("bound_carry", rtl::one_bit, rtl::ref("above_last", 1), "The range check so far.");
  // Cleared as a run starts, so that from the clock after it every register
  // of the unit is set by its inputs alone (the proof of agreement of two
  // designs with a unit each relies on it).
  every("long_after", rtl::one_bit,
        rtl::choose(rtl::ref("restart", 1), rtl::bit_lit(false),
                    rtl::group(rtl::choose(last_digit_of_pass1(working & ~second), carry_out, long_after))),
        "Whether the next period of the run is long: phase >= Q - R.");
  return rtl::ref("next_long", 1);
}


// The serial unit keeps slack = Q - 1 - phase, so that a run starts from
// slack 0 whatever its ratio, the next period is long when slack < R, and
// each period subtracts R, adding Q back when it borrows. Its register
// holds slack - R (modulo 2 to the width) between the work: a period that
// starts long adds Q, then R is subtracted again, whose borrow says whether
// the next one is long. Each sum is worked bit by bit, lowest first, by a
// token that moves one bit up each clock: the token's place says which bit
// it works on and its lane (take_at0 or take_at1, wrap_at0 or wrap_at1) the
// carry into it, so that each flip flop reads at most four others, all at
// or next to its own bit, and the constants R and Q are wired into the
// bits they belong to. The wrap token (adding Q) runs a bit ahead of the
// take token (subtracting R, as adding ~R + 1), and both are done W + 2
// clocks after the period's start.
expr serial_unit(const hdl_design& d, const phase_shape& s, const phase_inputs& in, rtl::module& m) {
  const unsigned w = s.width();
  const expr slack = rtl::ref("slack", w, true);
  const expr begun = rtl::ref("begun", 1), fresh = rtl::ref("fresh", 1), long_after = rtl::ref("long_after", 1);
  const expr period_index = in.period_index ? in.period_index : rtl::index_lit(0, 1);
  const expr new_index = in.new_index ? in.new_index : rtl::index_lit(0, 1);
  m.tables.push_back(ratio_table(d, "remainders", w, "R of each ratio q = I + R/Q.", [](const ratio::value& q) { return q.remainder; }));
  m.tables.push_back(ratio_table(d, "denominators", w, "Q of each ratio.", [](const ratio::value& q) { return q.denominator; }));
  m.tables.push_back(ratio_table(d, "first_slacks", w, "slack after a run's first period: Q - R, or 0 for a whole ratio.",
                                 [](const ratio::value& q) { return q.fractional() ? q.denominator - q.remainder : 0; }));
  const expr remainder = ratio_wire(m, "remainder", "remainders", period_index, w);
  const expr denominator = ratio_wire(m, "denominator", "denominators", period_index, w);
  const expr first_slack = ratio_wire(m, "first_slack", "first_slacks", period_index, w);
  add_first_long(d, new_index, m);
  expr run_first = rtl::ref("first_long", 1);
  expr hook_slack;
  if (in.hooked) {
    // A reset through the test hook starts the period after hook_phase and
    // loads the slack after it at once (a parameter: no logic in a design).
    add_hook_period(d, s, in, slack, m);
    m.wires.push_back({.name = "hook_slack", .of = rtl::bits(w),
                       .value = rtl::plus(ratio_wire(m, "hook_denominator", "denominators", new_index, w),
                                          ~rtl::ref("hook_after", w, true)),
                       .comment = "and the slack after it, Q - 1 - the phase"});
    hook_slack = rtl::ref("hook_slack", w, true);
    run_first = rtl::choose(in.hooked, rtl::ref("hook_long", 1), run_first);
  }
  m.wires.push_back({.name = "next_long", .of = rtl::one_bit, .value = rtl::choose(in.continues, long_after, run_first),
                     .comment = "the period that starts at this edge is long"});

  // The clear of a run's start reaches each pair of bits through a copy of
  // fresh, so that no flip flop feeds many: bits 2g and 2g + 1 (and the
  // tokens there) read copy g, fresh itself for g = 0.
  const unsigned copies = s.fresh_copies();
  const expr copy_bits = copies > 1 ? rtl::ref("fresh_copy", copies - 1, true) : expr{};
  const auto copy_of = [&](unsigned bit) {
    const unsigned g = bit / serial_bits_per_copy;
    return g == 0 ? fresh : rtl::bit_of(rtl::ref("fresh_copy", copies - 1, true), g);
  };
  // The flag of each bit from bit `low` up to `high`, high first.
  const auto flags = [&](unsigned low, unsigned high) {
    std::vector<expr> parts;
    for (unsigned g = high / serial_bits_per_copy + 1; g-- > low / serial_bits_per_copy;) {
      const unsigned from = std::max(low, g * serial_bits_per_copy);
      const unsigned to = std::min(high, g * serial_bits_per_copy + serial_bits_per_copy - 1);
      parts.push_back(rtl::replicate(copy_of(from), to - from + 1));
    }
    return parts.size() == 1 ? parts[0] : rtl::concat(std::move(parts));
  };
  m.wires.push_back({.name = "cleared", .of = rtl::bits(w), .value = flags(0, w - 1),
                     .lead = {"The work for the next period: a token a bit each clock."},
                     .comment = "bit i: a run starts, its slack and tokens at bit i are set", .gap = true});
  const expr cleared = rtl::ref("cleared", w, true);
  // Each lane pair moves a bit up, its carry into the next bit by the
  // constant wired into this one.
  const auto carries = [&](const std::string& lane, const expr& at0, const expr& at1, const expr& bits, const expr& addend) {
    const unsigned width = at0->width;
    const expr generates = bits & addend, propagates = bits | addend;
    m.wires.push_back({.name = lane + "_carry0", .of = rtl::bits(width),
                       .value = (at0 & ~rtl::group(generates)) | (at1 & ~rtl::group(propagates)),
                       .comment = "the " + lane + " token moves up with carry 0"});
    m.wires.push_back({.name = lane + "_carry1", .of = rtl::bits(width), .value = (at0 & generates) | (at1 & propagates),
                       .comment = "with carry 1"});
  };
  const expr take0 = rtl::ref("take_at0", w, true), take1 = rtl::ref("take_at1", w, true);
  const expr wrap0 = rtl::ref("wrap_at0", w, true), wrap1 = rtl::ref("wrap_at1", w, true);
  carries("take", take0, take1, slack, ~remainder);
  // The wrap token's carry out of the top bit is always 1: it is dropped.
  if (w > 1)
    carries("wrap", rtl::slice(wrap0, w - 2, 0), rtl::slice(wrap1, w - 2, 0), rtl::slice(slack, w - 2, 0),
            rtl::slice(denominator, w - 2, 0));
  // A bit flips where a token's addend bit and carry differ.
  m.wires.push_back({.name = "flips", .of = rtl::bits(w),
                     .value = (take1 & remainder) | (take0 & ~remainder) | (wrap0 & denominator) | (wrap1 & ~denominator),
                     .comment = "the bits the tokens change"});
  const auto every = [&m](std::string name, rtl::type of, expr step, std::string lead) {
    add_every(m, std::move(name), of, std::move(step), std::move(lead));
  };
  const expr run_starts = in.hooked ? in.starts & negated(in.continues) & ~in.hooked : in.starts & negated(in.continues);
  const auto unhooked = [&](const expr& e, unsigned width) {
    return in.hooked ? rtl::group(e) & ~rtl::replicate(in.hooked, width) : e;
  };
  every("begun", rtl::one_bit, in.starts, "A period started at the last edge.");
  every("fresh", rtl::one_bit, run_starts,
        "And it started a run (not through the test hook, which loads its slack at once).");
  if (copies > 1) {
    const unsigned c = copies - 1;
    m.registers.push_back({.name = "fresh_copy", .of = rtl::bits_from(1, c), .when = rtl::reg::timing::every,
                           .step = rtl::replicate(run_starts, c) | (~copy_bits & rtl::replicate(fresh, c)),
                           .lead = {"Copies of fresh, each the clear of two bits of the slack and their tokens. A copy",
                                    "equals fresh; the last term, always 0 so, makes each copy a function of",
                                    "its own value, so that synthesis keeps the copies apart."}});
  }
  expr slack_step = (cleared & first_slack) | (~cleared & rtl::group(slack ^ rtl::ref("flips", w, true)));
  if (in.hooked) slack_step = rtl::choose(in.hooked, hook_slack, rtl::group(slack_step));
  every("slack", rtl::bits(w), slack_step,
        "Q - 1 - the phase, less R: a token flips its bits as it passes; a run's start loads its first.");
  // Bits 1 and up of a lane, from the carries of the bits below.
  const auto moved = [&](const std::string& carry, const expr& launch) {
    if (w == 1) return launch;
    return rtl::concat({rtl::ref(carry, w - 1, true) & ~rtl::slice(cleared, w - 1, 1), launch});
  };
  const auto take_moved = [&](const std::string& carry, const expr& launch) {
    if (w == 1) return launch;
    return rtl::concat({rtl::slice(rtl::ref(carry, w, true), w - 2, 0) & ~rtl::slice(cleared, w - 1, 1), launch});
  };
  // Launched at every period's end after a long period (not at rst),
  // whether the next goes on with the run or not: a new run's clear (fresh,
  // at the next edge) removes it before it changes a bit, and so the launch
  // reads fewer signals.
  every("wrap_at0", rtl::bits(w), unhooked(moved("wrap_carry0", (in.ends ? in.ends : in.starts) & long_after), w),
        "The wrap token, adding Q to the slack after a long period: bit i, at bit i with carry 0.");
  every("wrap_at1", rtl::bits(w), unhooked(moved("wrap_carry1", rtl::bit_lit(false)), w), "With carry 1.");
  every("take_at0", rtl::bits(w), unhooked(take_moved("take_carry0", rtl::bit_lit(false)), w),
        "The take token, adding ~R + 1 a clock behind it: bit i, at bit i with carry 0.");
  every("take_at1", rtl::bits(w), unhooked(take_moved("take_carry1", begun), w), "With carry 1 (it starts so).");
  // Out of the top bit: with carry 0 R borrowed, and the next period is long.
  const expr cleared_top = copy_of(w);
  const auto out = [&](unsigned carry) {
    return rtl::bit_of(rtl::ref(carry ? "take_carry1" : "take_carry0", w, true), w - 1) & ~cleared_top;
  };
  every("take_out0", rtl::one_bit, in.hooked ? out(0) & ~in.hooked : out(0), "The take token left the top bit with carry 0,");
  every("take_out1", rtl::one_bit, in.hooked ? out(1) & ~in.hooked : out(1), "or with carry 1.");
  // An and-or rather than a choice, so that synthesis keeps the take
  // token's arrival off the flip flop's clock-enable pin, whose routing is
  // slow.
  every("long_after", rtl::one_bit,
        ~cleared_top & rtl::group(rtl::ref("take_out0", 1) | (long_after & ~rtl::ref("take_out1", 1))),
        "Whether the next period of the run is long: R - 1 or less was left, so that R borrowed.");
  return rtl::ref("next_long", 1);
}

// Edges from a period's start to the unit's last write: one that restarts
// it, then a digit an edge for each pass. next_long is final an edge after
// the first pass and the phase at the last edge, which may be the next
// period's start (the edge after it only marks that start).
unsigned latency_of(unsigned digits, bool recovering) { return (recovering ? 3 : 2) * digits + 1; }

// The serial unit's: the take token is at bit 0 two edges after the start,
// leaves the top bit W edges later (take_out) and long_after takes its
// borrow at the edge after that.
unsigned serial_latency(unsigned bits) { return bits + 2; }

}  // namespace

unsigned phase_shape::width() const { return pipelined() && !serial ? digits * digit_bits : phase_bits; }

unsigned phase_shape::latency() const {
  if (serial) return serial_latency(phase_bits);
  return pipelined() ? latency_of(digits, recovering) : 0;
}

std::uint64_t phase_shape::shortest_whole() const {
  return serial ? serial_latency(phase_bits) + 1 : latency_of(digits, recovering);
}

unsigned phase_shape::fresh_copies() const { return serial ? (phase_bits + serial_bits_per_copy) / serial_bits_per_copy : 0; }

unsigned phase_shape::flip_flops() const {
  // slack, the tokens (but the two bits that are always 0), take_out0,
  // take_out1, long_after, begun, fresh and its copies
  if (serial) return 5 * phase_bits + 2 + fresh_copies();
  if (!pipelined()) return width();
  // begun, fresh, digit_count and long_after, and with more than one digit
  // the carry (and the range check's)
  const unsigned count_bits = static_cast<unsigned>(std::countr_zero(digits)) + 2;
  return width() + 3 + count_bits + (digits > 1 ? (recovering ? 2 : 1) : 0);
}

unsigned phase_width(const std::vector<ratio::value>& fractions) {
  unsigned p = 1;
  for (const ratio::value& q : fractions) p = std::max(p, ratio::phase_bits(q));
  return p;
}

phase_shape phase_shape_for(const std::vector<ratio::value>& fractions, bool recovering, bool serial) {
  const unsigned p = phase_width(fractions);
  const unsigned digits = std::bit_ceil((p + widest_digit - 1) / widest_digit);
  phase_shape s{.phase_bits = p, .digit_bits = (p + digits - 1) / digits, .digits = digits, .recovering = recovering};
  std::uint64_t shortest = UINT64_MAX;
  for (const ratio::value& q : fractions) shortest = std::min(shortest, q.whole);
  s.one_clock = shortest < s.shortest_whole();
  if (serial && !recovering && shortest >= serial_latency(p) + 1) s = {.phase_bits = p, .digit_bits = 1, .digits = p, .serial = true};
  return s;
}

rtl::expr add_phase_unit(const hdl_design& d, const phase_shape& s, const phase_inputs& in, rtl::module& m) {
  if (s.serial) return serial_unit(d, s, in, m);
  return s.pipelined() ? pipelined_unit(d, s, in, m) : one_clock_unit(d, s, in, m);
}

}  // namespace tapdiv::hdl
