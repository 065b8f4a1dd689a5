// The run-time compact divider's form in the interpreter, in lock-step with
// the rule worked out by counting: a load of 2 to MAX at an edge with rst
// low is taken and makes ready low for L clocks (a later one starts over);
// a period that starts (rst, or the edge that takes a tick) with ready high
// before that edge has the last ratio taken, any other the ratio of the
// period before; rst returns to RATIO; other values are refused, change
// nothing and set refused until the next load taken or rst. tick, ready,
// refused and the register itself are compared at every clock, over random
// ce, resets and loads (bursts, during ticks, encodings and resets, out of
// range) in both directions and at widths from 2 to 64; long reset ratios
// are entered near their end through the test hook. The fast form is held
// to the same rule, and to the compact form clock for clock, at widths from
// 2 to 64. --decode's filter reads the register of either at every clock
// as the rule's clocks since the period's start (up) or until its end
// (down), whatever ratio was loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>

#include "cycle.hpp"
#include "decode_filter.hpp"
#include "hdl_design.hpp"
#include "rtl_sim.hpp"
#include "runtime.hpp"
#include "runtime_fast_form.hpp"
#include "runtime_form.hpp"
#include "runtime_view.hpp"

namespace tapdiv::hdl {
namespace {

struct runtime_case {
  std::string name;
  counting_mode mode;
  std::uint64_t largest;
  std::uint64_t reset_ratio;
  bool hooked = false;  // reset lands near the end of the reset ratio's period, through the test hook
  // Enabled clocks from where a hooked reset lands to the end; hook_lead
  // encodings when not given.
  std::optional<std::uint64_t> lead = std::nullopt;
};

// Enabled clocks before the end of the reset ratio's period at which a
// hooked reset lands, in encodings, unless the case says: long enough for a
// load just after the reset to apply at that end.
constexpr std::uint64_t hook_lead = 3;

struct runtime_rule {
  const wide::runtime_design& d;
  unsigned busy = wide::encoding_clocks(d.after_reset.config.flip_flops);
  std::uint64_t in_force = 0, taken = 0, count = 0, state = 0;
  unsigned left = 0;
  bool refused = false;
  // Where a reset leaves the period: its start, or near its end through the hook.
  std::uint64_t reset_count = 0, reset_state = 0;

  bool up() const { return d.after_reset.mode == counting_mode::up; }
  bool ready() const { return left == 0; }
  bool tick(bool ce, bool rst) const { return ce && !rst && count + 1 == in_force; }
  void start(std::uint64_t ratio) {
    in_force = ratio;
    count = 0;
    state = up() ? 0 : wide::pattern_for(d.after_reset.config, counting_mode::down, ratio);
  }
  void clock(bool ce, bool rst, bool load, std::uint64_t value) {
    if (rst) {
      start(d.after_reset.ratios[0]);
      if (reset_count > 0) {
        count = reset_count;
        state = reset_state;
      }
      taken = in_force;
      left = 0;
      refused = false;
      return;
    }
    if (tick(ce, rst)) {
      start(ready() ? taken : in_force);
    } else if (ce) {
      ++count;
      state = next_state(wide::step_of(d.after_reset.config), state);
    }
    if (load && value >= 2 && value <= d.largest) {
      taken = value;
      left = busy;
      refused = false;
    } else {
      if (load) refused = true;
      if (left > 0) --left;
    }
  }
};

// Runs the form of the given style against the rule; the fast one also
// against the compact one.
void follow_the_rule(const runtime_case& c, hdl_style style) {
  const wide::runtime_design rd = wide::design_runtime(c.mode, c.largest, c.reset_ratio);
  runtime_rule rule{rd};
  std::map<std::string, std::uint64_t> hook;
  if (c.hooked) {
    const wide::configuration& config = rd.after_reset.config;
    const std::uint64_t lead = c.lead.value_or(hook_lead * rule.busy);
    rule.reset_count = c.reset_ratio - 1 - lead;
    rule.reset_state =
        wide::state_after(config, c.mode == counting_mode::up ? rule.reset_count : config.cycle_length - lead);
    hook = {{"start_override", 1},
            {"start_state", rule.up() ? rule.reset_state : rd.after_reset.patterns[0] ^ rule.reset_state}};
  }
  const bool fast = style == hdl_style::fast;
  test::rtl_sim sim(fast ? runtime_fast_form(view_of(rd)) : runtime_compact_form(view_of(rd)), hook);
  std::optional<test::rtl_sim> compact;
  if (fast) compact.emplace(runtime_compact_form(view_of(rd)), hook);
  decode::line_filter filter(decode::runtime_reading(rd));
  const std::uint64_t mask = rd.after_reset.config.mask;
  // Loads are mostly of short ratios, so that many periods end; some are
  // out of range, some anything of W bits (long ones end at the next reset).
  const std::uint64_t short_limit = std::min<std::uint64_t>(c.largest, 40);
  std::mt19937_64 random(c.largest ^ c.reset_ratio);
  // Resets and loads come at a rate of the encoding's length, so that
  // encodings end, and are also cut short, at every width.
  const double busy = rule.busy;
  std::bernoulli_distribution ce_high(0.8), reset(0.2 / busy), load_now(0.4 / busy), burst(0.3),
      during_tick(std::min(0.5, 6 / busy));
  const auto value = [&]() -> std::uint64_t {
    switch (random() % 9) {
      case 0: return random() % 2;
      case 1: return c.largest < mask ? c.largest + 1 + random() % (mask - c.largest) : c.largest;
      case 2: return random() & mask;
      case 3: return (c.largest - 1 + random() % 3) & mask;  // either side of the largest
      default: return 2 + random() % (short_limit - 1);
    }
  };
  unsigned burst_left = 0;
  bool after_reset = false;
  std::uint64_t ticks = 0, refusals = 0, loads = 0, applied = 0;
  const std::uint64_t clocks = std::max<std::uint64_t>(200000, 200 * rule.busy);
  for (std::uint64_t clock = 0; clock < clocks; ++clock) {
    const bool rst = clock == 0 || reset(random);
    const bool ce = ce_high(random);
    bool load = burst_left > 0 || load_now(random);
    if (burst_left > 0) --burst_left;
    else if (load && burst(random)) burst_left = 1 + random() % 4;
    // Loads when a tick is due, to take them at the edge that starts a period.
    if (!load && rule.tick(ce, rst) && during_tick(random)) load = true;
    std::uint64_t v = value();
    // A hooked reset's long ratio would hold the run up: a short one is
    // loaded at once, to apply at its end.
    if (c.hooked && after_reset && !rst) {
      load = true;
      v = 2 + random() % (short_limit - 1);
    }
    after_reset = rst;
    for (test::rtl_sim* each : {&sim, compact ? &*compact : nullptr}) {
      if (!each) continue;
      each->set("rst", rst);
      each->set("ce", ce);
      each->set("load", load);
      each->set("ratio", v);
    }
    if (compact && clock > 0) {
      for (const char* port : {"tick", "ready", "refused", "state"})
        ASSERT_EQ(sim.get(port), compact->get(port)) << port << ", clock " << clock;
    }
    if (clock > 0) {
      ASSERT_EQ(sim.get("tick"), rule.tick(ce, rst)) << "clock " << clock << ", count " << rule.count << " of "
                                                      << rule.in_force;
      ASSERT_EQ(sim.get("ready"), rule.ready()) << "clock " << clock;
      ASSERT_EQ(sim.get("refused"), rule.refused) << "clock " << clock;
      ASSERT_EQ(sim.get("state"), rule.state) << "clock " << clock << ", ratio " << rule.in_force;
      char hex[20];
      std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(rule.state));
      ASSERT_EQ(filter.respond(hex).text, std::to_string(rule.up() ? rule.count : rule.in_force - 1 - rule.count))
          << "--decode, clock " << clock << ", ratio " << rule.in_force;
    }
    const bool ticks_now = rule.tick(ce, rst);
    ticks += ticks_now;
    applied += ticks_now && rule.ready() && rule.taken != rule.in_force;
    loads += load && !rst;
    refusals += load && !rst && (v < 2 || v > c.largest);
    sim.clock();
    if (compact) compact->clock();
    rule.clock(ce, rst, load, v);
  }
  EXPECT_GT(ticks, 1000u);
  if (c.largest > 2) {
    EXPECT_GT(applied, 10u) << "too few new ratios applied";
  }
  EXPECT_GT(refusals, 10u);
  EXPECT_GT(loads, 150u);
}

class RuntimeLockStep : public ::testing::TestWithParam<runtime_case> {};

TEST_P(RuntimeLockStep, FollowsTheRule) { follow_the_rule(GetParam(), hdl_style::compact); }

class RuntimeFastLockStep : public ::testing::TestWithParam<runtime_case> {};

TEST_P(RuntimeFastLockStep, FollowsTheRuleAndTheCompactForm) { follow_the_rule(GetParam(), hdl_style::fast); }

INSTANTIATE_TEST_SUITE_P(
    Designs, RuntimeFastLockStep,
    ::testing::Values(runtime_case{"up_2", counting_mode::up, 2, 2}, runtime_case{"down_3", counting_mode::down, 3, 3},
                      runtime_case{"up_7", counting_mode::up, 7, 5}, runtime_case{"down_5", counting_mode::down, 5, 2},
                      runtime_case{"up_8", counting_mode::up, 8, 2}, runtime_case{"down_15", counting_mode::down, 15, 3},
                      runtime_case{"up_100", counting_mode::up, 100, 37},
                      runtime_case{"down_1000", counting_mode::down, 1000, 4},
                      runtime_case{"up_65535", counting_mode::up, 65535, 5},
                      runtime_case{"down_65535", counting_mode::down, 65535, 12},
                      runtime_case{"up_40_bits", counting_mode::up, 0xabcdef0123, 3},
                      runtime_case{"down_40_bits_hooked", counting_mode::down, 0xabcdef0123, 1000000000, true},
                      runtime_case{"up_64_bits_hooked", counting_mode::up, 0xffffffffffffffff, 0x10000000003, true},
                      runtime_case{"up_64_bits", counting_mode::up, 0x8000000000000005, 2},
                      // Reset lands at the end, or as near it as only near sees.
                      runtime_case{"up_64_bits_hooked_at_end", counting_mode::up, 0xffffffffffffffff, 40, true, 0},
                      runtime_case{"down_64_bits_hooked_near_end", counting_mode::down, 0xffffffffffffffff, 40, true, 3},
                      runtime_case{"down_16_bits_hooked_near_end", counting_mode::down, 65535, 30, true, 2},
                      runtime_case{"up_10_bits_hooked_near_end", counting_mode::up, 1000, 25, true, 1},
                      runtime_case{"down_64_bits", counting_mode::down, 0xffffffffffffffff, 6}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Designs, RuntimeLockStep,
    ::testing::Values(runtime_case{"up_2", counting_mode::up, 2, 2}, runtime_case{"down_3", counting_mode::down, 3, 3},
                      runtime_case{"up_13", counting_mode::up, 13, 5}, runtime_case{"down_13", counting_mode::down, 13, 2},
                      runtime_case{"up_100", counting_mode::up, 100, 37},
                      runtime_case{"down_1000", counting_mode::down, 1000, 7},
                      runtime_case{"up_65535", counting_mode::up, 65535, 12},
                      runtime_case{"down_40_bits", counting_mode::down, 0xabcdef0123, 30},
                      runtime_case{"up_64_bits", counting_mode::up, 0xffffffffffffffff, 9},
                      runtime_case{"up_64_bits_hooked", counting_mode::up, 0xffffffffffffffff, 0x10000000003, true},
                      runtime_case{"down_40_bits_hooked", counting_mode::down, 0xabcdef0123, 1000000000, true},
                      runtime_case{"down_64_bits", counting_mode::down, 0x8000000000000005, 17}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tapdiv::hdl
