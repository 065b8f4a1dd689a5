// Every style's RTL form, run clock by clock by the interpreter, in
// lock-step with the divider's rule worked out by counting: after a reset
// or a tick, the period's ratio is the one sel selects at that edge, tick
// comes in its N-th enabled clock and never with ce low or rst high, and
// the register is the start stepped once per enabled clock. Random rst, ce
// and sel (out of range too); long ratios start near their end through the
// test hook; recovering designs are also upset, every register at once or
// only the copies, and must come back to exact periods.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compact_form.hpp"
#include "cycle.hpp"
#include "design_for.hpp"
#include "fast_form.hpp"
#include "fast_plan.hpp"
#include "hdl_design.hpp"
#include "recovery.hpp"
#include "rtl_sim.hpp"

namespace tapdiv::hdl {
namespace {

struct lockstep_case {
  std::string name;
  counting_mode mode;
  std::vector<std::uint64_t> ratios;
  bool recover = false;
};


wide::design design_of(const lockstep_case& c) {
  return c.recover ? wide::design_recovering_divider(c.mode, c.ratios) : tapdiv::testing::design_for(c.mode, c.ratios);
}

hdl_design view_of(const wide::design& design) {
  hdl_design d;
  d.design = design;
  d.name = std::string(default_name);
  d.command_line = "tapdiv-hdl";
  d.version = "test";
  return d;
}

std::uint64_t step(const wide::design& d, std::uint64_t state) {
  return next_state(feedback{d.config.flip_flops, d.config.xors, d.config.inverts}, state);
}

// The divider's rule by counting, with the register it implies.
struct divider_rule {
  const wide::design& d;
  std::size_t period_sel = 0;
  std::uint64_t count = 0;  // enabled clocks of the period gone by
  std::uint64_t state = 0;  // the compact register
  std::uint64_t first_count = 0;  // where a reset starts: near the end, through the hook

  bool up() const { return d.mode == counting_mode::up; }
  bool tick(bool ce, bool rst) const { return ce && !rst && count + 1 == d.ratios[period_sel]; }
  void start(std::size_t sel, std::uint64_t at_count, std::uint64_t at_state) {
    period_sel = sel < d.ratios.size() ? sel : 0;
    count = at_count;
    state = at_state;
  }
  std::uint64_t period_start(std::size_t sel) const {
    return up() ? 0 : d.patterns[sel < d.ratios.size() ? sel : 0];
  }
  void clock(bool ce, bool rst, std::size_t sel, std::uint64_t reset_state) {
    if (rst) start(sel, first_count, reset_state);
    else if (tick(ce, rst)) start(sel, 0, period_start(sel));
    else if (ce) {
      ++count;
      state = step(d, state);
    }
  }
};

// The state lead enabled clocks before the end of ratio r's period, and
// the start_state that makes the hook load it.
std::uint64_t near_end_state(const wide::design& d, std::size_t r, std::uint64_t lead) {
  if (d.mode == counting_mode::up) return wide::state_after(d.config, d.ratios[r] - 1 - lead);
  return wide::state_after(d.config, d.config.cycle_length - lead);
}

enum class style { compact, fast };

struct style_form {
  rtl::module form;
  // Enabled clocks within which a tick follows an upset of every register,
  // beyond cycles * 2^n, as the header states it.
  std::uint64_t settling = 0;
  unsigned cycles = 1;
};

style_form form_of(style s, const wide::design& design) {
  std::uint64_t longest = *std::max_element(design.ratios.begin(), design.ratios.end());
  if (s == style::compact) return {compact_form(view_of(design)), 2 * longest};
  const fast::plan p = fast::plan_for(design);
  return {fast_form(view_of(design), p), fast::settling_clocks(p, design.mode), fast::settling_cycles(p, design.mode)};
}

// Whether the form's register can be compared with the compact one now,
// and the value it must then hold. The fast style's registers hold no
// value yet while `starting` waits for the first enabled clock after a
// reset; counting down, its first state of a period is still the stepped
// zero while `loaded` flips it to the pattern's successor.
bool comparable(test::rtl_sim& sim, const rtl::module& form, const wide::design& design, std::uint64_t& expected) {
  const auto has = [&](std::string_view name) {
    return std::any_of(form.registers.begin(), form.registers.end(), [&](const rtl::reg& r) { return r.name == name; });
  };
  if (has("starting") && sim.get("starting")) return false;
  if (has("loaded") && sim.get("loaded")) expected = step(design, 0);
  return true;
}

class FormLockStep : public ::testing::TestWithParam<std::tuple<style, lockstep_case>> {};

TEST_P(FormLockStep, FollowsTheRule) {
  const auto& [form_style, c] = GetParam();
  const wide::design design = design_of(c);
  const auto [form, settling_clocks, settling_cycles] = form_of(form_style, design);
  // A period longer than the run is entered near its end through the hook,
  // with sel tied to its ratio, so that its end is seen too.
  constexpr std::uint64_t lead = 40;
  const std::size_t longest = static_cast<std::size_t>(
      std::max_element(design.ratios.begin(), design.ratios.end()) - design.ratios.begin());
  const bool hooked = design.ratios[longest] > 5000;
  std::map<std::string, std::uint64_t> parameters;
  divider_rule rule{design};
  std::uint64_t reset_state = 0;
  if (hooked) {
    const std::uint64_t near = near_end_state(design, longest, lead);
    reset_state = near;
    parameters = {{"start_override", 1}, {"start_state", rule.up() ? near : design.patterns[longest] ^ near}};
    rule.first_count = design.ratios[longest] - 1 - lead;
  }
  test::rtl_sim sim(form, parameters);
  const unsigned sel_bits = select_width(design.ratios.size());
  std::mt19937_64 random(2024);
  std::bernoulli_distribution ce_high(0.75), reset(hooked ? 0.004 : 0.0005), new_sel(0.03), upset(0.0002);
  std::uniform_int_distribution<std::size_t> any_sel(0, (std::size_t{1} << sel_bits) - 1);
  std::size_t sel = hooked ? longest : 0;
  const auto drive = [&](bool ce, bool rst) {
    sim.set("ce", ce);
    sim.set("rst", rst);
    if (sel_bits) sim.set("sel", sel);
  };
  const auto reset_state_for = [&](std::size_t s) {
    return hooked ? reset_state : rule.period_start(s);
  };
  drive(true, true);
  sim.clock();
  rule.clock(true, true, sel, reset_state_for(sel));
  std::uint64_t ticks = 0;
  // After an upset the divider is free until a tick within the limit from
  // which every period is exact: `settling` until a tick comes, `trying`
  // the run that tick starts, which a mismatch within the limit gives up.
  enum class phase { exact, settling, trying } now = phase::exact;
  std::uint64_t since_upset = 0;
  const auto registers = sim.registers();
  const bool has_copies = std::any_of(registers.begin(), registers.end(),
                                      [](const test::rtl_sim::register_info& r) { return r.name.ends_with("_copy"); });
  const std::uint64_t settle_limit =
      design.config.flip_flops <= 20 ? (std::uint64_t{settling_cycles} << design.config.flip_flops) + settling_clocks : 0;
  for (int clock = 0; clock < 300000; ++clock) {
    const bool rst = reset(random);
    const bool ce = ce_high(random);
    if (new_sel(random)) sel = any_sel(random);
    // The hook's state is near the end of the longest ratio's period, so a
    // reset selects that ratio.
    if (hooked && rst) sel = longest;
    drive(ce, rst);
    const bool tick = sim.get("tick");
    ASSERT_FALSE(tick && (!ce || rst)) << "tick with ce low or rst high, clock " << clock;
    if (now != phase::exact && ce) ++since_upset;  // the limit counts enabled clocks
    if (rst && now != phase::exact) {
      // A reset ends what an upset left: the rule starts again with it.
      now = phase::exact;
      sim.clock();
      rule.clock(ce, rst, sel, reset_state_for(sel));
      continue;
    }
    if (now == phase::settling) {
      ASSERT_LE(since_upset, settle_limit) << "no tick within " << settle_limit << " enabled clocks of an upset, clock " << clock;
      sim.clock();
      if (tick) {
        rule.start(sel, 0, rule.period_start(sel));
        now = phase::trying;
      }
      continue;
    }
    std::uint64_t expected = rule.state;
    const bool agrees =
        tick == rule.tick(ce, rst) && (!comparable(sim, form, design, expected) || sim.get("state") == expected);
    if (now == phase::trying && !agrees) {
      ASSERT_LE(since_upset, settle_limit) << "no exact run from a tick within " << settle_limit
                                           << " enabled clocks of an upset, clock " << clock;
      now = phase::settling;
      sim.clock();
      continue;
    }
    ASSERT_EQ(tick, rule.tick(ce, rst)) << "clock " << clock << ", count " << rule.count;
    if (comparable(sim, form, design, expected)) {
      ASSERT_EQ(sim.get("state"), expected) << "clock " << clock;
    }
    ticks += tick;
    sim.clock();
    rule.clock(ce, rst, sel, reset_state_for(sel));
    if (now == phase::exact && design.lockup_state && settle_limit && upset(random)) {
      // A third of the upsets, where there are copies (of the reload's
      // flag, of starting), hit only them: each then differs from what it
      // copies while every other register is right.
      const bool copies_only = has_copies && random() % 3 == 0;
      for (const auto& r : sim.registers())
        if (!copies_only || r.name.ends_with("_copy")) sim.deposit(r.name, random());
      // Half the other upsets land in the lock-up state, which a random
      // value would hardly ever hit.
      if (!copies_only && (random() & 1)) sim.deposit("state", *design.lockup_state);
      now = phase::settling;
      since_upset = 0;
    }
  }
  EXPECT_GT(ticks, 50u) << "too few periods ended to compare";
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FormLockStep,
    ::testing::Combine(::testing::Values(style::compact, style::fast), ::testing::Values(lockstep_case{"up_3", counting_mode::up, {3}},
                      lockstep_case{"down_3_2", counting_mode::down, {3, 2}},
                      lockstep_case{"up_10_5", counting_mode::up, {10, 5}},
                      lockstep_case{"down_15_10_5_2", counting_mode::down, {15, 10, 5, 2}},
                      lockstep_case{"up_five", counting_mode::up, {21, 20, 19, 18, 17}},
                      lockstep_case{"down_200_7_100", counting_mode::down, {200, 7, 100}},
                      lockstep_case{"up_255_widened", counting_mode::up, {255}},
                      lockstep_case{"up_40000_3", counting_mode::up, {40000, 39999, 3}},
                      lockstep_case{"up_1000_short", counting_mode::up, {1000, 2, 3, 4}},
                      lockstep_case{"down_1000_short", counting_mode::down, {1000, 4, 2, 3}},
                      lockstep_case{"up_seven", counting_mode::up, {0xfffffffff, 2, 3, 4, 5, 6, 7}},
                      lockstep_case{"down_600000_3", counting_mode::down, {600000, 3}},
                      lockstep_case{"up_57_spare_sel", counting_mode::up, {0x123456789abcdef, 4, 2}},
                      lockstep_case{"down_64_four", counting_mode::down, {0x8000000000000001, 0x123456789abcdef, 100000000, 1000}},
                      lockstep_case{"up_64_short", counting_mode::up, {0xfffffffffffffffe, 2, 3, 5}},
                      lockstep_case{"down_63_two", counting_mode::down, {0x7fffffffffffffff, 2}},
                      // Copies of hit, loaded and period_sel, each reloading
                      // or comparing its own run of bits.
                      lockstep_case{"up_64_prime", counting_mode::up, {0xffffffffffffffc5}},
                      lockstep_case{"down_64_prime", counting_mode::down, {0xffffffffffffffc5}},
                      lockstep_case{"up_64_four_copies", counting_mode::up, {0xffffffffffffffc5, 1000, 999, 5}},
                      lockstep_case{"down_64_four_copies", counting_mode::down, {0xffffffffffffffc5, 3, 77777, 12345678901}},
                      lockstep_case{"recover_up_200_30", counting_mode::up, {200, 30}, true},
                      lockstep_case{"recover_down_1000_7", counting_mode::down, {1000, 7}, true},
                      lockstep_case{"recover_up_five", counting_mode::up, {21, 20, 19, 18, 17}, true},
                      // Copies of loaded.
                      lockstep_case{"recover_down_50000", counting_mode::down, {50000, 49999}, true},
                      // Copies of period_sel: counting up, upset ones compare
                      // with a mixture of the targets until the next hit. For
                      // 102 and 110 the first eight bits of one target and the
                      // next eight of the other are all ones, so the runs avoid
                      // that mixture, the lock-up state (at 20 bits: three
                      // targets, all ones in bits 0-7, 8-15 and 16-19).
                      lockstep_case{"recover_up_16_mixed", counting_mode::up, {60000, 102, 110, 50000, 40000}, true},
                      lockstep_case{"recover_up_20_mixed", counting_mode::up, {786433, 602067, 684493, 157613, 1000},
                                    true},
                      lockstep_case{"recover_down_16_four", counting_mode::down, {50000, 49999, 1000, 7}, true},
                      lockstep_case{"recover_up_64", counting_mode::up, {0xffffffffffffffff, 7}, true},
                      // One ratio at 16 stages: copies of starting, upset too
                      // (and of hit for 40000, of loaded for 60000).
                      lockstep_case{"recover_up_40000_one", counting_mode::up, {40000}, true},
                      lockstep_case{"recover_down_50000_one", counting_mode::down, {50000}, true},
                      lockstep_case{"recover_down_60000_one", counting_mode::down, {60000}, true})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == style::compact ? "compact_" : "fast_") + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace tapdiv::hdl
