// The fractional compact form, run clock by clock by the interpreter, in
// lock-step with the rule for fractional ratios worked out by counting: a
// run of ratio q starts at a reset, or at a period start whose ratio
// differs in value from the period before; the j-th tick of a run comes in
// the ceil(j * q)-th enabled clock after its start (on 128-bit integers
// here, independent of the phase the hardware keeps); tick is never high
// with ce low or rst high; and the register is the period's start stepped
// once per enabled clock. Random rst, ce and sel (out of range too).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <string>

#include "decode_filter.hpp"
#include "design_for.hpp"
#include "fast_form.hpp"
#include "fast_fraction_form.hpp"
#include "fast_plan.hpp"
#include "fraction_form.hpp"
#include "fraction_phase.hpp"
#include "hdl_design.hpp"
#include "hdl_recovery.hpp"
#include "recovery.hpp"
#include "rtl_sim.hpp"
#include "testbench_plan.hpp"
#include "u128.hpp"

namespace tapdiv::hdl {
namespace {

struct fraction_case {
  std::string name;
  counting_mode mode;
  std::vector<ratio::value> ratios;
  bool pipelined = false;  // the phase unit the whole parts allow
  // Where each reset starts through the test hook: this many enabled
  // clocks before the end of a run's first period of the longest ratio.
  std::optional<std::uint64_t> hook_lead = std::nullopt;
  // The recovering design (--recover): the maximal-length register and a
  // phase unit that checks the phase's range, whose work takes longer.
  bool recover = false;
};

void PrintTo(const fraction_case& c, std::ostream* os) { *os << c.name; }

hdl_design view_of(const fraction_case& c) {
  hdl_design d;
  const std::vector<std::uint64_t> lengths = ratio::period_lengths(c.ratios);
  d.design = c.recover ? wide::design_recovering_divider(c.mode, lengths) : tapdiv::testing::design_for(c.mode, lengths);
  d.name = std::string(default_name);
  d.command_line = "tapdiv-hdl";
  d.version = "test";
  d.fractions = c.ratios;
  return d;
}

// ceil(j * q) on 128 bits: j * I + ceil(j * R / Q).
u128 tick_clock(const ratio::value& q, std::uint64_t j) {
  const u128 part = static_cast<u128>(j) * q.remainder;
  return static_cast<u128>(j) * q.whole + (part + q.denominator - 1) / q.denominator;
}

struct fraction_rule {
  const std::vector<ratio::value>& ratios;
  ratio::value run;
  std::uint64_t ticks = 0;  // of the run
  u128 clocks = 0;          // enabled clocks since the run's start

  static std::size_t chosen(const std::vector<ratio::value>& ratios, std::size_t sel) {
    return sel < ratios.size() ? sel : 0;
  }
  bool tick(bool ce, bool rst) const { return ce && !rst && clocks + 1 == tick_clock(run, ticks + 1); }
  // Enabled clocks of the period under way so far, and its length.
  std::uint64_t in_period() const { return static_cast<std::uint64_t>(clocks - tick_clock(run, ticks)); }
  std::uint64_t length() const { return static_cast<std::uint64_t>(tick_clock(run, ticks + 1) - tick_clock(run, ticks)); }
  void start_run(const ratio::value& q) {
    run = q;
    ticks = 0;
    clocks = 0;
  }
  void clock(bool ce, bool rst, std::size_t sel) {
    const ratio::value& next = ratios[chosen(ratios, sel)];
    if (rst) {
      start_run(next);
    } else if (tick(ce, rst)) {
      ++ticks;
      ++clocks;
      if (!(next == run)) start_run(next);
    } else if (ce) {
      ++clocks;
    }
  }
};

// The register the rule implies: counting up, the state in_period clocks
// after zero, or after the state before zero in a long period, so that
// every period ends at the short pattern; counting down, in_period clocks
// after the pattern from which length - 1 clocks reach zero.
std::uint64_t expected_state(const wide::design& d, const fraction_rule& rule) {
  const std::uint64_t c = rule.in_period();
  const u128 cycle = d.config.cycle_length;
  const u128 from_zero = d.mode == counting_mode::up ? cycle - (rule.length() - rule.run.whole) + c
                                                     : cycle - (rule.length() - 1) + c;
  return wide::state_after(d.config, static_cast<std::uint64_t>(from_zero % d.config.cycle_length));
}

// Random rst, ce and sel (out of range too), driven into the form's inputs
// clock by clock; begin() resets both the form and the rule.
struct random_inputs {
  test::rtl_sim& sim;
  unsigned sel_bits;
  std::mt19937_64 random;
  std::bernoulli_distribution ce_high, reset, new_sel;
  std::size_t sel = 0;
  bool ce = true, rst = true;

  void drive() {
    sim.set("ce", ce);
    sim.set("rst", rst);
    if (sel_bits) sim.set("sel", sel);
  }
  void begin(fraction_rule& rule) {
    ce = rst = true;
    drive();
    sim.clock();
    rule.clock(true, true, sel);
  }
  void next() {
    rst = reset(random);
    ce = ce_high(random);
    if (new_sel(random)) sel = std::uniform_int_distribution<std::size_t>(0, (std::size_t{1} << sel_bits) - 1)(random);
    drive();
  }
};

class FractionLockStep : public ::testing::TestWithParam<fraction_case> {};

TEST_P(FractionLockStep, CompactFormFollowsTheCeilingRule) {
  const fraction_case& c = GetParam();
  const hdl_design d = view_of(c);
  ASSERT_EQ(phase_shape_for(c.ratios, false, false).pipelined(), c.pipelined) << "the case is for the other phase unit";
  test::rtl_sim sim(compact_fraction_form(d));
  random_inputs in{sim, select_width(c.ratios.size()), std::mt19937_64(19), std::bernoulli_distribution(0.75),
                   std::bernoulli_distribution(0.0005), std::bernoulli_distribution(0.01)};
  fraction_rule rule{c.ratios, c.ratios[0]};
  std::uint64_t ticks = 0, long_ticks = 0;
  in.begin(rule);
  for (int clock = 0; clock < 400000; ++clock) {
    in.next();
    const bool ce = in.ce, rst = in.rst;
    const bool tick = sim.get("tick");
    ASSERT_EQ(tick, rule.tick(ce, rst)) << "clock " << clock << ", run of " << ratio::fraction_text(rule.run)
                                        << ", tick " << rule.ticks + 1;
    ASSERT_EQ(sim.get("state"), expected_state(d.design, rule)) << "clock " << clock;
    ticks += tick;
    long_ticks += tick && rule.length() > rule.run.whole;
    sim.clock();
    rule.clock(ce, rst, in.sel);
  }
  EXPECT_GT(ticks, 100u) << "too few periods ended to compare";
  const bool any_fraction_short = std::any_of(c.ratios.begin(), c.ratios.end(), [](const ratio::value& q) {
    return q.fractional() && q.denominator < 1000;
  });
  if (any_fraction_short) {
    EXPECT_GT(long_ticks, 10u) << "the long periods were never seen";
  }
}

// --decode reads the register alone: counting down, the enabled clocks left
// to the period's end, in a long period or a short one; counting up, those
// since zero, so -1 at a long period's first clock, a step before zero.
// Random rst, ce and sel; every state read, long periods' ends among them.
// Whether the form's register holds no value yet: a deferred reset waits
// for the first enabled clock after it (`starting`).
bool waiting(test::rtl_sim& sim) {
  const std::vector<test::rtl_sim::register_info> registers = sim.registers();
  const bool deferred = std::any_of(registers.begin(), registers.end(), [](const auto& r) { return r.name == "starting"; });
  return deferred && sim.get("starting");
}

// 20000 clocks of random rst, ce and sel, every state of the form read by
// the filter (but while a deferred reset waits) and compared with what
// expected(rule) says it must answer.
template <class Expected>
void read_every_state(test::rtl_sim& sim, decode::line_filter& filter, const fraction_case& c, std::uint64_t seed,
                      fraction_rule& rule, const Expected& expected) {
  random_inputs in{sim, select_width(c.ratios.size()), std::mt19937_64(seed), std::bernoulli_distribution(0.75),
                   std::bernoulli_distribution(0.0005), std::bernoulli_distribution(0.01)};
  in.begin(rule);
  for (int clock = 0; clock < 20000; ++clock) {
    in.next();
    char hex[20];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(sim.get("state")));
    if (!waiting(sim)) {
      ASSERT_EQ(filter.respond(hex).text, expected(rule)) << "clock " << clock << ", state " << hex;
    }
    sim.clock();
    rule.clock(in.ce, in.rst, in.sel);
  }
}

TEST_P(FractionLockStep, DecodeReadsTheClocksOfThePeriod) {
  const fraction_case& c = GetParam();
  const hdl_design d = view_of(c);
  test::rtl_sim sim(compact_fraction_form(d));
  decode::line_filter filter = decode::fraction_filter(d.design, c.ratios);
  fraction_rule rule{c.ratios, c.ratios[0]};
  std::uint64_t long_starts = 0, long_ends = 0;
  read_every_state(sim, filter, c, 23, rule, [&](const fraction_rule& r) {
    const bool long_one = r.length() > r.run.whole;
    long_starts += long_one && r.in_period() == 0;
    long_ends += long_one && r.in_period() + 1 == r.length();
    return c.mode == counting_mode::down ? std::to_string(r.length() - 1 - r.in_period())
           : long_one                    ? std::to_string(static_cast<std::int64_t>(r.in_period()) - 1)
                                         : std::to_string(r.in_period());
  });
  EXPECT_GT(long_starts, 0u) << "no long period's start was read";
  EXPECT_GT(long_ends, 0u) << "no long period's end was read";
}

// Each near-end instance the testbench plans, its reset through the hook,
// lands where the plan says in a run: after done periods, with left enabled
// clocks of the next to go; and the run goes on from there by the rule,
// phase and all, for the periods that follow (a few thousand clocks).
TEST_P(FractionLockStep, TestbenchNearEndsLandWhereThePlanSays) {
  const fraction_case& c = GetParam();
  const hdl_design d = view_of(c);
  const testbench_plan plan = plan_testbench(d);
  ASSERT_EQ(plan.near_ends.size(), plan.run_starts.size());
  const unsigned sel_bits = select_width(c.ratios.size());
  std::mt19937_64 random(7);
  std::bernoulli_distribution ce_high(0.75);
  for (std::size_t j = 0; j < plan.near_ends.size(); ++j) {
    const std::size_t index = plan.near_ends[j].index;
    const run_start& at = plan.run_starts[j];
    const ratio::value& q = c.ratios[index];
    test::rtl_sim sim(compact_fraction_form(d), {{"start_override", 1},
                                                 {"start_state", plan.near_ends[j].start},
                                                 {"start_phase", at.phase}});
    if (sel_bits) sim.set("sel", index);
    sim.set("rst", 1);
    sim.set("ce", 1);
    sim.clock();
    sim.set("rst", 0);
    fraction_rule rule{c.ratios, q};
    rule.ticks = at.done;
    rule.clocks = tick_clock(q, at.done + 1) - at.left;
    std::uint64_t ticks = 0, first_tick = 0;
    for (std::uint64_t clock = 0; clock < at.left + 4000; ++clock) {
      const bool ce = ce_high(random);
      sim.set("ce", ce);
      const bool tick = sim.get("tick");
      ASSERT_EQ(tick, rule.tick(ce, false)) << "near end " << j + 1 << ", clock " << clock << ", period "
                                            << rule.ticks + 1 << " of a run of " << ratio::fraction_text(q);
      if (tick && ticks++ == 0) first_tick = clock;
      sim.clock();
      rule.clock(ce, false, index);
      // The periods repeat after Q of them: count the run's from there
      // again, so that 64-bit counts never overflow.
      if (rule.ticks == q.denominator) {
        rule.clocks -= tick_clock(q, q.denominator);
        rule.ticks = 0;
      }
    }
    EXPECT_GE(ticks, 1u) << "near end " << j + 1;
    EXPECT_GE(first_tick + 1, at.left) << "the first tick comes after left enabled clocks, not sooner";
  }
}

constexpr std::uint64_t top = UINT64_MAX;

INSTANTIATE_TEST_SUITE_P(
    Designs, FractionLockStep,
    ::testing::Values(
        fraction_case{"up_7_3", counting_mode::up, {{2, 1, 3}}},
        fraction_case{"down_7_3", counting_mode::down, {{2, 1, 3}}},
        fraction_case{"up_5_2", counting_mode::up, {{2, 1, 2}}},
        fraction_case{"up_54_25_and_whole", counting_mode::up, {{54, 1, 4}, {10, 0, 1}, {2083, 3333, 10000}}, true},
        fraction_case{"down_54_25_and_whole", counting_mode::down, {{54, 1, 4}, {10, 0, 1}, {2083, 3333, 10000}}, true},
        // Two indexes of one value: changing sel between them goes on with
        // the run (a whole part of 2 keeps the one-clock unit).
        fraction_case{"up_same_value", counting_mode::up, {{3, 1, 2}, {3, 1, 2}, {2, 2, 7}}},
        fraction_case{"down_same_value", counting_mode::down, {{3, 1, 2}, {5, 2, 7}, {3, 1, 2}, {4, 0, 1}, {2, 8, 9}}},
        // 64-bit phases: nearly every period long, nearly every one short,
        // and long ones spread by the golden ratio.
        fraction_case{"up_64_bit_phase", counting_mode::up, {{2, top - 1, top}, {2, 1, top}, {5, 0x9e3779b97f4a7c15, top}}},
        fraction_case{"down_64_bit_phase", counting_mode::down, {{2, top - 1, top}, {3, 1, top}}},
        fraction_case{"up_wide_register", counting_mode::up, {{300, 1, 3}, {2, 1, 3}}},
        // The pipelined phase unit: at its shortest whole part (2 * digits
        // + 1 clocks; one digit for Q = 3, so 7/3 has the one-clock unit) and
        // with 64-bit phases, 8 digits of 8 bits (whole parts from 17).
        fraction_case{"up_10_3_pipelined", counting_mode::up, {{3, 1, 3}}, true},
        fraction_case{"down_10_3_pipelined", counting_mode::down, {{3, 1, 3}}, true},
        fraction_case{"up_same_value_pipelined", counting_mode::up, {{20, 1, 2}, {20, 1, 2}, {30, 0, 1}, {25, 2, 7}}, true},
        fraction_case{"up_64_bit_pipelined", counting_mode::up, {{17, top - 1, top}, {18, 1, top}, {25, 0x9e3779b97f4a7c15, top}}, true},
        fraction_case{"down_64_bit_pipelined", counting_mode::down, {{17, top - 1, top}, {19, 1, top}}, true},
        // Q = 3 beside a 64-bit phase: the digits of R - Q are mostly ones.
        fraction_case{"up_mixed_pipelined", counting_mode::up, {{25, 1, 3}, {26, 1, top}, {30, 0x9e3779b97f4a7c16, top}}, true},
        // Whole parts from phase bits + 3, where the fast style takes the
        // serial unit: the compact one keeps the pipelined unit.
        fraction_case{"up_64_bit_long_wholes", counting_mode::up, {{67, top - 1, top}, {70, 1, top}}, true}),
    [](const auto& info) { return info.param.name; });

// The fast fractional form and the compact one, run side by side against
// the rule: tick and the register at every clock. A period far longer than
// the run is entered near its end, the run's first through the test hook
// (sel is the long ratio at each reset) and every later one by depositing
// the state its rule implies, far from both ends, into both forms.
class FastFractionLockStep : public ::testing::TestWithParam<fraction_case> {};

// The fast register: counting up, a period's start stepped once per enabled
// clock, a long one's too (the compact one starts a long period a step
// before zero); counting down, the compact one's, but for the stepped zero
// that starts a period while loaded flips it.
std::uint64_t fast_state(test::rtl_sim& fast, const wide::design& d, const fraction_rule& rule, std::uint64_t compact) {
  if (d.mode == counting_mode::up) return wide::state_after(d.config, rule.in_period());
  if (fast.get("loaded")) return wide::state_after(d.config, 1);
  return compact;
}

// Deposits a state into the fast form far from a period's ends, with the
// registers worked out from it a clock ahead: fb_ahead, the parity of its
// ahead taps (the maximal-length registers of recovering designs have one).
void deposit_fast_state(test::rtl_sim& fast, const fast::plan& p, std::uint64_t state) {
  fast.deposit("state", state);
  if (p.ahead_taps != 0) fast.deposit("fb_ahead", static_cast<std::uint64_t>(std::popcount(state & p.ahead_taps) & 1));
}

// start_state for the hook: reset then loads the state lead enabled clocks
// before the end of a run of q's first period, the long one, in the fast
// form or the compact one (counting up, a step behind in a long period,
// which starts at the state before zero XOR start_state).
std::uint64_t hooked_start(const hdl_design& d, const ratio::value& q, std::size_t index, std::uint64_t lead, bool fast) {
  const wide::design& w = d.design;
  if (w.mode == counting_mode::up) {
    const bool behind = !fast && q.fractional();
    const std::uint64_t state = wide::state_after(w.config, q.long_period() - 1 - lead - (behind ? 1 : 0));
    return behind ? state ^ wide::state_after(w.config, w.config.cycle_length - 1) : state;
  }
  const std::uint64_t near = wide::state_after(w.config, w.config.cycle_length - lead);
  return w.patterns[2 * index + (q.fractional() ? 1 : 0)] ^ near;
}

TEST_P(FastFractionLockStep, FollowsTheCeilingRuleAndTheCompactForm) {
  const fraction_case& c = GetParam();
  const hdl_design d = view_of(c);
  ASSERT_TRUE(phase_shape_for(c.ratios, c.recover, true).pipelined()) << "the fast style takes no one-clock unit";
  constexpr std::uint64_t far = 300;
  const std::uint64_t lead = c.hook_lead.value_or(40);
  const auto longest = static_cast<std::size_t>(
      std::max_element(c.ratios.begin(), c.ratios.end(), [](const auto& a, const auto& b) { return a.whole < b.whole; }) -
      c.ratios.begin());
  const ratio::value& q_long = c.ratios[longest];
  const bool too_long = q_long.whole > 5000;
  const bool hooked = too_long || c.hook_lead;
  std::map<std::string, std::uint64_t> compact_hook, fast_hook;
  if (hooked) {
    // start_phase: the phase before a run's first period.
    const std::uint64_t first = ratio::start_phase(q_long);
    compact_hook = {{"start_override", 1}, {"start_state", hooked_start(d, q_long, longest, lead, false)},
                    {"start_phase", first}};
    fast_hook = {{"start_override", 1}, {"start_state", hooked_start(d, q_long, longest, lead, true)},
                 {"start_phase", first}};
  }
  test::rtl_sim compact(compact_fraction_form(d), compact_hook);
  const fast::plan plan = plan_of(d);
  test::rtl_sim fast(fast_fraction_form(d, plan), fast_hook);
  const unsigned sel_bits = select_width(c.ratios.size());
  std::mt19937_64 random(29);
  std::bernoulli_distribution ce_high(0.75), reset(hooked ? 0.001 : 0.0005), new_sel(0.01);
  std::uniform_int_distribution<std::size_t> any_sel(0, (std::size_t{1} << sel_bits) - 1);
  fraction_rule rule{c.ratios, c.ratios[0]};
  std::size_t sel = hooked ? longest : 0;
  std::uint64_t ticks = 0, long_ticks = 0, jumps = 0;
  const auto drive = [&](bool ce, bool rst) {
    for (test::rtl_sim* sim : {&compact, &fast}) {
      sim->set("ce", ce);
      sim->set("rst", rst);
      if (sel_bits) sim->set("sel", sel);
    }
  };
  const auto reset_rule = [&] {
    rule.clock(true, true, sel);
    if (hooked) rule.clocks = q_long.long_period() - 1 - lead;
  };
  drive(true, true);
  compact.clock();
  fast.clock();
  reset_rule();
  for (int clock = 0; clock < 300000; ++clock) {
    const bool rst = reset(random);
    const bool ce = ce_high(random);
    if (rst && hooked) sel = longest;
    else if (new_sel(random)) sel = any_sel(random);
    // Far from both ends of a long period, jump to near its end.
    if (rule.in_period() == far && rule.length() > 2 * far) {
      rule.clocks += rule.length() - 1 - lead - far;
      const std::uint64_t state = expected_state(d.design, rule);
      compact.deposit("state", state);
      deposit_fast_state(fast, plan, fast_state(fast, d.design, rule, state));
      ++jumps;
    }
    drive(ce, rst);
    const bool tick = fast.get("tick");
    ASSERT_EQ(tick, rule.tick(ce, rst)) << "clock " << clock << ", run of " << ratio::fraction_text(rule.run)
                                        << ", tick " << rule.ticks + 1;
    ASSERT_EQ(compact.get("tick"), tick) << "clock " << clock;
    const std::uint64_t state = expected_state(d.design, rule);
    ASSERT_EQ(compact.get("state"), state) << "clock " << clock;
    if (!waiting(fast)) {
      ASSERT_EQ(fast.get("state"), fast_state(fast, d.design, rule, state)) << "clock " << clock;
    }
    ticks += tick;
    long_ticks += tick && rule.length() > rule.run.whole;
    compact.clock();
    fast.clock();
    if (rst) reset_rule();
    else rule.clock(ce, rst, sel);
  }
  EXPECT_GT(ticks, 100u) << "too few periods ended to compare";
  EXPECT_GT(long_ticks, 10u) << "the long periods were never seen";
  if (too_long) {
    EXPECT_GT(jumps, 10u) << "no later period of the long ratio was entered near its end";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FastFractionLockStep,
    ::testing::Values(
        fraction_case{"up_10_3", counting_mode::up, {{3, 1, 3}}, true},
        fraction_case{"down_10_3", counting_mode::down, {{3, 1, 3}}, true},
        fraction_case{"down_7_2", counting_mode::down, {{3, 1, 2}}, true},
        fraction_case{"up_54_25_and_whole", counting_mode::up, {{54, 1, 4}, {10, 0, 1}, {2083, 3333, 10000}}, true},
        fraction_case{"down_54_25_and_whole", counting_mode::down, {{54, 1, 4}, {10, 0, 1}, {2083, 3333, 10000}}, true},
        fraction_case{"up_same_value", counting_mode::up, {{3, 1, 2}, {3, 1, 2}, {5, 2, 7}}, true},
        fraction_case{"down_same_value", counting_mode::down, {{3, 1, 2}, {5, 2, 7}, {3, 1, 2}, {4, 0, 1}, {9, 8, 9}}, true},
        fraction_case{"up_short_whole_beside", counting_mode::up, {{7, 2, 5}, {3, 0, 1}, {4, 0, 1}, {3, 1, 3}}, true},
        fraction_case{"up_64_bit_phase", counting_mode::up, {{17, top - 1, top}, {17, 1, top}, {20, 0x9e3779b97f4a7c15, top}}, true},
        fraction_case{"down_64_bit_phase", counting_mode::down, {{17, top - 1, top}, {18, 1, top}}, true},
        // A run's first period entered through the hook so that it lasts
        // just the phase unit's latency (3 enabled clocks for these).
        fraction_case{"up_hooked_shortest", counting_mode::up, {{3, 0, 1}, {11, 4, 5}, {5, 2, 3}}, true, 2},
        fraction_case{"down_hooked_shortest", counting_mode::down, {{3, 0, 1}, {11, 4, 5}, {7, 1, 2}}, true, 2},
        // 64-bit registers, the long periods entered near their ends.
        fraction_case{"up_2_63_third", counting_mode::up, {{std::uint64_t{1} << 63, 1, 3}, {3, 1, 2}}, true},
        fraction_case{"down_2_63_large_prime", counting_mode::down, {{std::uint64_t{1} << 63, 1, 4294967291}}, true},
        fraction_case{"down_2_40_and_whole", counting_mode::down, {{std::uint64_t{1} << 40, 2, 3}, {9, 0, 1}, {5, 3, 4}}, true},
        // The serial unit: the 64-bit fractions of the speed table, a 64-bit
        // phase at its shortest whole part (phase bits + 3; one clock short
        // of it keeps the pipelined unit), and through the hook a run's first
        // period that lasts just that (5 for Q = 3).
        fraction_case{"up_2_63_third_alone", counting_mode::up, {{std::uint64_t{1} << 63, 1, 3}}, true},
        fraction_case{"up_2_63_large_prime", counting_mode::up, {{std::uint64_t{1} << 63, 1, 4294967291}}, true},
        fraction_case{"up_64_bit_serial", counting_mode::up, {{67, top - 1, top}, {70, 1, top}, {90, 0x9e3779b97f4a7c15, top}}, true},
        fraction_case{"down_64_bit_serial", counting_mode::down, {{67, top - 1, top}, {68, 1, top}}, true},
        fraction_case{"up_64_bit_below_serial", counting_mode::up, {{66, top - 1, top}, {70, 1, top}}, true},
        fraction_case{"down_2083_3333_serial", counting_mode::down, {{2083, 3333, 10000}, {17, 0, 1}, {20, 1, 4}}, true},
        fraction_case{"up_hooked_shortest_serial", counting_mode::up, {{5, 0, 1}, {7, 1, 3}, {5, 2, 3}}, true, 4},
        fraction_case{"down_hooked_shortest_serial", counting_mode::down, {{5, 0, 1}, {9, 1, 2}, {6, 1, 3}}, true, 4},
        // Recovering designs, beside the compact recovering form: a run's
        // first period lasting just the recovering unit's latency (4), and
        // 64-bit registers and phases.
        fraction_case{"up_hooked_shortest_recover", counting_mode::up, {{4, 0, 1}, {11, 4, 5}, {5, 2, 3}}, true, 3, true},
        fraction_case{"down_hooked_shortest_recover", counting_mode::down, {{4, 0, 1}, {11, 4, 5}, {7, 1, 2}}, true, 3, true},
        fraction_case{"up_2_63_third_recover", counting_mode::up, {{std::uint64_t{1} << 63, 1, 3}, {25, 1, 2}}, true,
                      std::nullopt, true},
        fraction_case{"down_64_bit_phase_recover", counting_mode::down, {{25, top - 1, top}, {26, 1, top}}, true,
                      std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

// --decode reads the fast register with the filter of the period lengths,
// as for whole ratios: counting up every period starts at zero, a long one
// too, so the answer is the enabled clocks since the period's start, up to
// ceil(q) - 1 in a long one; counting down the clocks left until zero, as
// in the compact style, but for each period's first state, the stepped zero
// that loaded flips, which answers off (as in a whole ratios' fast design).
class FastFractionDecode : public ::testing::TestWithParam<fraction_case> {};

TEST_P(FastFractionDecode, ReadsTheClocksOfThePeriod) {
  const fraction_case& c = GetParam();
  hdl_design d = view_of(c);
  d.style = hdl_style::fast;
  test::rtl_sim sim(fast_fraction_form(d, plan_of(d)));
  decode::line_filter filter(d.design);
  fraction_rule rule{c.ratios, c.ratios[0]};
  std::uint64_t long_ends = 0, first_states = 0;
  read_every_state(sim, filter, c, 31, rule, [&](const fraction_rule& r) {
    long_ends += r.length() > r.run.whole && r.in_period() + 1 == r.length();
    first_states += r.in_period() == 0;
    if (c.mode == counting_mode::up) return std::to_string(r.in_period());
    return sim.get("loaded") ? std::string("off") : std::to_string(r.length() - 1 - r.in_period());
  });
  EXPECT_GT(long_ends, 0u) << "no long period's end was read";
  EXPECT_GT(first_states, 0u) << "no period's first state was read";
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FastFractionDecode,
    ::testing::Values(fraction_case{"up_10_3", counting_mode::up, {{3, 1, 3}}, true},
                      fraction_case{"down_10_3", counting_mode::down, {{3, 1, 3}}, true},
                      fraction_case{"up_54_25_and_whole", counting_mode::up, {{54, 1, 4}, {10, 0, 1}, {2083, 3333, 10000}}, true},
                      fraction_case{"down_same_value", counting_mode::down, {{3, 1, 2}, {5, 2, 7}, {3, 1, 2}, {4, 0, 1}, {9, 8, 9}}, true},
                      fraction_case{"up_64_bit_phase", counting_mode::up, {{17, top - 1, top}, {17, 1, top}, {20, 0x9e3779b97f4a7c15, top}}, true},
                      // Recovering (U 13/3 20.5 10, D 13/3 12): the
                      // maximal-length register, the one --recover --decode
                      // reads.
                      fraction_case{"up_recover", counting_mode::up, {{4, 1, 3}, {20, 1, 2}, {10, 0, 1}}, true, std::nullopt, true},
                      fraction_case{"down_recover", counting_mode::down, {{4, 1, 3}, {12, 0, 1}}, true, std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

// Which unit the whole parts allow: where asked for (the fast style) the
// serial one from phase bits + 3 on (never recovering), else the pipelined
// one from 2 * digits + 1, else the one-clock unit.
TEST(PhaseShape, SerialUnitFromPhaseBitsPlusThree) {
  struct shape_case {
    std::vector<ratio::value> ratios;
    bool recovering, asked, serial, pipelined;
  };
  for (const shape_case& c : std::vector<shape_case>{{{{5, 1, 3}}, false, true, true, true},
                                                     {{{5, 1, 3}}, false, false, false, true},
                                                     {{{4, 1, 3}}, false, true, false, true},
                                                     {{{67, top - 1, top}}, false, true, true, true},
                                                     {{{66, top - 1, top}, {90, 1, 3}}, false, true, false, true},
                                                     {{{16, top - 1, top}}, false, true, false, false},
                                                     {{{67, top - 1, top}}, true, true, false, true}}) {
    const phase_shape s = phase_shape_for(c.ratios, c.recovering, c.asked);
    EXPECT_EQ(s.serial, c.serial) << ratio::fraction_text(c.ratios[0]);
    EXPECT_EQ(s.pipelined(), c.pipelined) << ratio::fraction_text(c.ratios[0]);
    if (s.serial) {
      EXPECT_EQ(s.shortest_whole(), s.phase_bits + 3u);
    }
  }
}

// The lock-step catches a module built for another fraction: 7/3's form
// run against 8/3's rule parts ways within a few periods.
TEST(FractionLockStep, AnotherFractionsModuleFails) {
  const fraction_case built{"built", counting_mode::up, {{2, 1, 3}}};
  const std::vector<ratio::value> other{{2, 2, 3}};
  const hdl_design d = view_of(built);
  test::rtl_sim sim(compact_fraction_form(d));
  fraction_rule rule{other, other[0]};
  sim.set("rst", 1);
  sim.set("ce", 1);
  sim.clock();
  rule.clock(true, true, 0);
  sim.set("rst", 0);
  int first_difference = -1;
  for (int clock = 0; clock < 30 && first_difference < 0; ++clock) {
    if (static_cast<bool>(sim.get("tick")) != rule.tick(true, false)) first_difference = clock;
    sim.clock();
    rule.clock(true, false, 0);
  }
  EXPECT_GE(first_difference, 0);
}

// The j of the period a phase stands for, 1 to Q: the phase after a run's
// j-th period is (j * R + Q - 1) mod Q, so j = (phase + 1) / R modulo Q.
__extension__ typedef __int128 s128;

std::uint64_t period_of_phase(const ratio::value& q, std::uint64_t phase) {
  if (!q.fractional()) return 1;
  s128 t = 0, next_t = 1, r = q.denominator, next_r = q.remainder;
  while (next_r != 0) {
    const s128 quotient = r / next_r;
    t = std::exchange(next_t, t - quotient * next_t);
    r = std::exchange(next_r, r - quotient * next_r);
  }
  if (t < 0) t += q.denominator;
  const u128 j = static_cast<u128>((static_cast<u128>(phase) + 1) % q.denominator) * static_cast<u128>(t) % q.denominator;
  return j == 0 ? q.denominator : static_cast<std::uint64_t>(j);
}

// At a tick after an upset, the rule from the period that starts, sel's
// ratio: where the period that ends (ratio index ending) has its value the
// run goes on, from the period the phase after the tick names, else a new
// run starts. False where that phase is out of range.
bool follow_the_phase(fraction_rule& rule, std::size_t ending, std::size_t sel, std::uint64_t phase) {
  const ratio::value& next = rule.ratios[fraction_rule::chosen(rule.ratios, sel)];
  if (!(rule.ratios[fraction_rule::chosen(rule.ratios, ending)] == next)) {
    rule.start_run(next);
    return true;
  }
  if (next.fractional() && phase >= next.denominator) return false;
  const std::uint64_t j = period_of_phase(next, phase);
  rule.run = next;
  rule.ticks = j - 1;
  rule.clocks = tick_clock(next, j - 1);
  return true;
}

// Recovering designs, every register upset at random (the phase to any
// value of its width, a value of Q or more too; half the upsets put the
// register in its lock-up state): a tick must come within 2^n + 2N enabled
// clocks of the upset (N the longest period), the next within N more, and
// from that one on every period is as the rule has it for the run it goes
// on with: the period j that the phase then names, or a new run where sel
// changed the ratio's value.
class FractionRecovery : public ::testing::TestWithParam<fraction_case> {};

// The inputs of an upset run: rare resets and changes of sel, so that
// each upset's recovery is seen to its end.
random_inputs upset_run_inputs(test::rtl_sim& sim, unsigned sel_bits, std::uint64_t seed) {
  return {sim, sel_bits, std::mt19937_64(seed), std::bernoulli_distribution(0.75), std::bernoulli_distribution(0.0001),
          std::bernoulli_distribution(0.002)};
}

std::uint64_t longest_period(const std::vector<ratio::value>& ratios) {
  std::uint64_t longest = 0;
  for (const ratio::value& q : ratios) longest = std::max(longest, q.long_period());
  return longest;
}

TEST_P(FractionRecovery, ExactAgainWithinTheBound) {
  const fraction_case& c = GetParam();
  hdl_design d = view_of(c);
  d.design = wide::design_recovering_divider(c.mode, ratio::period_lengths(c.ratios));
  ASSERT_TRUE(d.design.lockup_state);
  ASSERT_LE(d.design.config.flip_flops, 20u) << "the bound must be short enough to wait for";
  ASSERT_EQ(phase_shape_for(c.ratios, true, false).pipelined(), c.pipelined) << "the case is for the other phase unit";
  test::rtl_sim sim(compact_fraction_form(d));
  const unsigned sel_bits = select_width(c.ratios.size());
  random_inputs in = upset_run_inputs(sim, sel_bits, 1919);
  std::mt19937_64 random(91);
  std::bernoulli_distribution upset(0.0005);
  const std::uint64_t longest = longest_period(c.ratios);
  const std::uint64_t first_limit = (std::uint64_t{1} << d.design.config.flip_flops) + 2 * longest;
  fraction_rule rule{c.ratios, c.ratios[0]};
  in.begin(rule);
  enum class stage { exact, to_tick, to_next } now = stage::exact;
  std::uint64_t since = 0, upsets = 0, recovered = 0;
  for (int clock = 0; clock < 300000; ++clock) {
    in.next();
    const bool ce = in.ce, rst = in.rst;
    const std::size_t sel = in.sel;
    const bool tick = sim.get("tick");
    ASSERT_FALSE(tick && (!ce || rst)) << "tick with ce low or rst high, clock " << clock;
    if (now != stage::exact && ce) ++since;
    if (rst && now != stage::exact) {  // a reset ends what an upset left
      now = stage::exact;
      sim.clock();
      rule.clock(ce, rst, sel);
      continue;
    }
    if (now == stage::to_tick) {
      ASSERT_LE(since, first_limit) << "no tick within " << first_limit << " enabled clocks of an upset, clock " << clock;
      if (tick) now = stage::to_next, since = 0;
      sim.clock();
      continue;
    }
    if (now == stage::to_next) {
      ASSERT_LE(since, longest) << "a period longer than " << longest << " after an upset, clock " << clock;
      if (!tick) {
        sim.clock();
        continue;
      }
      const std::size_t from = sel_bits ? sim.get("period_sel") : 0;
      sim.clock();
      ASSERT_TRUE(follow_the_phase(rule, from, sel, sim.get("phase")))
          << "the phase is out of range a period after the upset, clock " << clock;
      now = stage::exact;
      ++recovered;
      continue;
    }
    ASSERT_EQ(tick, rule.tick(ce, rst)) << "clock " << clock << ", run of " << ratio::fraction_text(rule.run)
                                        << ", tick " << rule.ticks + 1;
    ASSERT_EQ(sim.get("state"), expected_state(d.design, rule)) << "clock " << clock;
    sim.clock();
    rule.clock(ce, rst, sel);
    if (upset(random)) {
      for (const auto& r : sim.registers()) sim.deposit(r.name, random());
      if (random() & 1) sim.deposit("state", *d.design.lockup_state);
      now = stage::to_tick;
      since = 0;
      ++upsets;
    }
  }
  EXPECT_GT(recovered, 20u) << "too few upsets recovered from to compare (" << upsets << " upsets)";
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FractionRecovery,
    ::testing::Values(
        // The one-clock phase unit (whole parts below 3 * digits + 1).
        fraction_case{"up_7_3", counting_mode::up, {{2, 1, 3}}},
        fraction_case{"down_7_2_and_16_7", counting_mode::down, {{3, 1, 2}, {2, 2, 7}}},
        // The pipelined one, from its shortest whole part; with a 64-bit
        // phase beside Q = 3 an upset phase is nearly always far above Q.
        fraction_case{"up_13_3", counting_mode::up, {{4, 1, 3}}, true},
        fraction_case{"down_three", counting_mode::down, {{5, 2, 7}, {4, 0, 1}, {6, 1, 2}}, true},
        fraction_case{"up_2083_3333", counting_mode::up, {{7, 3333, 10000}}, true},
        // R near Q / golden ratio, prime to Q = 2^64 - 1 so that a phase
        // names one period of the Q in a cycle.
        fraction_case{"up_64_bit_phase", counting_mode::up, {{25, 1, 3}, {26, 1, top}, {30, 0x9e3779b97f4a7c16, top}}, true},
        fraction_case{"down_64_bit_phase", counting_mode::down, {{27, top - 1, top}, {25, 2, 3}}, true}),
    [](const auto& info) { return info.param.name; });

// A whole ratio beside a fraction, in recovering designs: its periods are
// all whole, whatever the phase unit's registers were upset to. Each case
// runs a while with ce high and sel on the whole ratio, deposits one upset
// of the unit, and takes every period from there on: the first tick after
// the upset ends the period under way (the register is not upset) and
// must start a whole one, as every tick after it.
struct whole_upset_case {
  std::string name;
  counting_mode mode;
  std::vector<ratio::value> ratios;
  std::size_t sel;  // the whole ratio
  std::vector<std::pair<std::string, std::uint64_t>> upset;
};

void PrintTo(const whole_upset_case& c, std::ostream* os) { *os << c.name; }

class WholeBesideFraction : public ::testing::TestWithParam<whole_upset_case> {};

TEST_P(WholeBesideFraction, PeriodsStayWholeAfterAnUpsetUnit) {
  const whole_upset_case& c = GetParam();
  const fraction_case view{c.name, c.mode, c.ratios, phase_shape_for(c.ratios, true, false).pipelined(), std::nullopt, true};
  const std::uint64_t whole = c.ratios[c.sel].whole;
  ASSERT_FALSE(c.ratios[c.sel].fractional()) << "sel must select the whole ratio";
  test::rtl_sim sim(compact_fraction_form(view_of(view)));
  sim.set("sel", c.sel);
  sim.set("ce", 1);
  sim.set("rst", 1);
  sim.clock();
  sim.set("rst", 0);
  // Past the run's first tick and the unit's work after it.
  for (std::uint64_t clock = 0; clock < whole + whole / 2; ++clock) sim.clock();
  for (const auto& [reg, value] : c.upset) sim.deposit(reg, value);
  std::vector<std::uint64_t> ticks;
  for (std::uint64_t clock = 0; clock < 6 * whole; ++clock) {
    if (sim.get("tick")) ticks.push_back(clock);
    sim.clock();
  }
  ASSERT_GE(ticks.size(), 4u);
  for (std::size_t i = 1; i < ticks.size(); ++i)
    EXPECT_EQ(ticks[i] - ticks[i - 1], whole) << "period " << i << " after the upset, ticks at " << ticks[i - 1]
                                              << " and " << ticks[i];
}

INSTANTIATE_TEST_SUITE_P(
    Designs, WholeBesideFraction,
    ::testing::Values(
        // The pipelined unit idle (begun low, digit_count at its end) with
        // long_after high, which the work of a whole ratio never sets.
        whole_upset_case{"up_54_25_and_10_idle_long", counting_mode::up, {{54, 1, 4}, {10, 0, 1}}, 1,
                         {{"begun", 0}, {"digit_count", 2}, {"long_after", 1}}},
        whole_upset_case{"down_54_25_and_10_idle_long", counting_mode::down, {{54, 1, 4}, {10, 0, 1}}, 1,
                         {{"begun", 0}, {"digit_count", 2}, {"long_after", 1}}},
        // The one-clock unit with a phase of Q or more for the whole ratio.
        whole_upset_case{"up_5_2_and_2_phase_out", counting_mode::up, {{2, 1, 2}, {2, 0, 1}}, 1, {{"phase", 1}}},
        whole_upset_case{"down_5_2_and_3_phase_out", counting_mode::down, {{2, 1, 2}, {3, 0, 1}}, 1, {{"phase", 1}}}),
    [](const auto& info) { return info.param.name; });

// The phase after a run's j-th period, (j * R + Q - 1) mod Q.
std::uint64_t phase_of_period(const ratio::value& q, std::uint64_t j) {
  return static_cast<std::uint64_t>((static_cast<u128>(j) * q.remainder + q.denominator - 1) % q.denominator);
}

// Recovering fast designs, upset as the compact ones are (every register,
// the pipeline's and the copies' too; half the time the state in its
// lock-up state), and, a third of the upsets each, only the phase unit's
// registers or, where there are copies, only the copies. The divider of
// the period lengths recovers as a whole ratios' fast one does: some tick
// within 2^n + S enabled clocks (S as the header states it) starts a
// period from which on every period is as period_sel says; the unit works
// the next period out during that one, so from the tick after it every
// period is as in a run of the ratio. The test follows the divider from
// each tick after an upset (the run the phase then names, or a new run
// where sel changes the ratio's value), tick, register and phase at every
// clock and tick, and takes up the next tick where they part; it must not
// need one later than 2^n + S + N enabled clocks after the upset.
class FastFractionRecovery : public ::testing::TestWithParam<fraction_case> {};

TEST_P(FastFractionRecovery, ExactAgainWithinTheBound) {
  const fraction_case& c = GetParam();
  hdl_design d = view_of(c);
  d.design = wide::design_recovering_divider(c.mode, ratio::period_lengths(c.ratios));
  d.style = hdl_style::fast;
  ASSERT_TRUE(d.design.lockup_state);
  ASSERT_LE(d.design.config.flip_flops, 20u) << "the bound must be short enough to wait for";
  ASSERT_TRUE(phase_shape_for(c.ratios, true, true).pipelined()) << "the fast style takes the pipelined unit only";
  const fast::plan p = fast::plan_for(d.design);
  for (const std::uint64_t length : d.design.ratios)
    ASSERT_GE(length, fast::shortest_recovering_ratio(p)) << "a period too short for a recovering fast design";
  const rtl::module form = fast_fraction_form(d, p);
  test::rtl_sim sim(form);
  std::set<std::string> divider_registers;
  for (const rtl::reg& r : fast_form(d, p).registers) divider_registers.insert(r.name);
  std::vector<std::string> unit_registers, copies;
  for (const auto& r : sim.registers()) {
    if (!divider_registers.contains(r.name)) unit_registers.push_back(r.name);
    if (r.name.ends_with("_copy")) copies.push_back(r.name);
  }
  ASSERT_FALSE(unit_registers.empty());
  const unsigned sel_bits = select_width(c.ratios.size());
  random_inputs in = upset_run_inputs(sim, sel_bits, 1920);
  std::mt19937_64 random(92);
  std::bernoulli_distribution upset(0.0005);
  const std::uint64_t longest = longest_period(c.ratios);
  const std::uint64_t limit =
      (std::uint64_t{1} << d.design.config.flip_flops) + pipelined_exit_of(p, c.mode).settling + longest;
  fraction_rule rule{c.ratios, c.ratios[0]};
  in.begin(rule);
  // exact: the rule holds; settling: after an upset, waiting for a tick to
  // follow from; trying: following from one.
  enum class stage { exact, settling, trying } now = stage::exact;
  std::uint64_t since = 0, upsets = 0, followed = 0, reset_ended = 0;
  const auto follow = [&](std::size_t ending, std::size_t sel) { return follow_the_phase(rule, ending, sel, sim.get("phase")); };
  for (int clock = 0; clock < 400000; ++clock) {
    in.next();
    const bool ce = in.ce, rst = in.rst;
    const std::size_t sel = in.sel;
    const bool tick = sim.get("tick");
    ASSERT_FALSE(tick && (!ce || rst)) << "tick with ce low or rst high, clock " << clock;
    if (now != stage::exact && ce) ++since;
    if (now == stage::trying && since > limit) now = stage::exact;  // from here on it must hold
    if (rst && now != stage::exact) {  // a reset ends what an upset left
      reset_ended += now == stage::settling;
      now = stage::exact;
      sim.clock();
      rule.clock(ce, rst, sel);
      continue;
    }
    const std::size_t ending = sel_bits ? static_cast<std::size_t>(sim.get("period_sel") >> 1) : 0;
    if (now == stage::settling) {
      ASSERT_LE(since, limit) << "no tick to follow from within " << limit << " enabled clocks of an upset, clock "
                              << clock;
      sim.clock();
      if (tick && follow(ending, sel)) now = stage::trying, ++followed;
      continue;
    }
    const std::uint64_t compact_state = expected_state(d.design, rule);
    const bool agrees = tick == rule.tick(ce, rst) && sim.get("state") == fast_state(sim, d.design, rule, compact_state);
    if (now == stage::trying && !agrees) {
      sim.clock();
      now = tick && follow(ending, sel) ? stage::trying : stage::settling;
      followed += now == stage::trying;
      continue;
    }
    ASSERT_EQ(tick, rule.tick(ce, rst)) << "clock " << clock << ", run of " << ratio::fraction_text(rule.run)
                                        << ", tick " << rule.ticks + 1 << (upsets ? " (after an upset)" : "");
    ASSERT_EQ(sim.get("state"), fast_state(sim, d.design, rule, compact_state)) << "clock " << clock;
    const ratio::value run = rule.run;
    sim.clock();
    rule.clock(ce, rst, sel);
    // A period that goes on with the run starts with the phase of its place
    // in it.
    if (tick && rule.ticks > 0 && rule.run.fractional()) {
      const std::uint64_t expected = phase_of_period(rule.run, rule.ticks + 1);
      if (now == stage::trying && sim.get("phase") != expected) {
        now = follow(ending, sel) ? stage::trying : stage::settling;
        followed += now == stage::trying;
        continue;
      }
      ASSERT_EQ(sim.get("phase"), expected) << "clock " << clock << ", run of " << ratio::fraction_text(run);
    }
    if (now == stage::exact && upset(random)) {
      const auto kind = random() % 3;
      const bool unit_only = kind == 1, copies_only = kind == 2 && !copies.empty();
      for (const auto& r : sim.registers()) {
        const bool of_unit = std::find(unit_registers.begin(), unit_registers.end(), r.name) != unit_registers.end();
        const bool copy = std::find(copies.begin(), copies.end(), r.name) != copies.end();
        if ((!unit_only || of_unit) && (!copies_only || copy)) sim.deposit(r.name, random());
      }
      if (!unit_only && !copies_only && (random() & 1)) sim.deposit("state", *d.design.lockup_state);
      now = stage::settling;
      since = 0;
      ++upsets;
    }
  }
  EXPECT_GT(upsets, 20u) << "too few upsets to compare";
  EXPECT_GE(followed + reset_ended, upsets) << "an upset that no reset ends is followed from a tick";
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FastFractionRecovery,
    ::testing::Values(
        // One digit at its shortest whole part for a recovering unit, 4.
        fraction_case{"up_13_3", counting_mode::up, {{4, 1, 3}}, true},
        fraction_case{"down_17_4", counting_mode::down, {{4, 1, 4}}, true},
        fraction_case{"up_54_25_and_whole", counting_mode::up, {{54, 1, 4}, {10, 0, 1}, {25, 2, 7}}, true},
        fraction_case{"down_same_value", counting_mode::down, {{4, 1, 2}, {5, 0, 1}, {4, 1, 2}}, true},
        fraction_case{"up_2083_3333", counting_mode::up, {{7, 3333, 10000}}, true},
        // Copies of hit (10 bits) and of loaded (11 bits).
        fraction_case{"up_900_5_copies", counting_mode::up, {{900, 1, 2}}, true},
        fraction_case{"down_2000_5_copies", counting_mode::down, {{2000, 1, 2}}, true},
        // 64-bit phases: nearly every upset phase is far above Q = 3.
        fraction_case{"up_64_bit_phase", counting_mode::up, {{25, 1, 3}, {26, 1, top}, {30, 0x9e3779b97f4a7c16, top}}, true},
        fraction_case{"down_64_bit_phase", counting_mode::down, {{27, top - 1, top}, {25, 2, 3}}, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tapdiv::hdl
