// Tests of the pipelined divider's plan: every register of the plan must
// fit one LUT with up to four ratios at every width. (The fast divider built
// from the plan runs in lock-step with the divider's rule in
// rtl_lockstep_test.cpp.)
#include "fast_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>

#include "cycle.hpp"
#include "hdl_design.hpp"
#include "recovery.hpp"

namespace tapdiv::fast {
namespace {

wide::design designed(counting_mode mode, std::vector<std::uint64_t> ratios) {
  return *wide::design_divider(mode, ratios, true);
}

std::uint64_t step(const wide::design& d, std::uint64_t state) {
  return next_state(wide::step_of(d.config), state);
}

struct design_case {
  counting_mode mode;
  std::vector<std::uint64_t> ratios;
};

// LUT inputs each register's next value reads, from the plan alone.
unsigned compare_inputs(const plan& p, const bit_group& g) { return g.bits + p.compare_select_bits; }

TEST(PlanTest, EveryRegisterFitsOneLutWithUpToFourRatios) {
  for (unsigned n = 3; n <= 64; ++n) {
    for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
      const std::uint64_t largest = n == 64 ? 0xfffffffffffffffe : (std::uint64_t{1} << n) - 1;
      for (const std::vector<std::uint64_t>& ratios : std::vector<std::vector<std::uint64_t>>{
               {largest}, {largest, 2}, {largest, 3, 2}, {largest, 2, 3, 4}, {largest, largest - 1, largest - 2}}) {
        const auto d = wide::design_divider(mode, ratios, true);
        ASSERT_TRUE(d.has_value());
        const plan p = plan_for(*d);
        for (const bit_group& g : p.groups) EXPECT_LE(compare_inputs(p, g), lut_inputs) << n;
        for (unsigned level = 1; level < p.levels.size(); ++level)
          for (unsigned j = 0; j < p.levels[level]; ++j) EXPECT_LE(and_inputs(p, level, j).count, lut_inputs);
        // A copy of hit also reads itself.
        const unsigned hit_inputs = (p.depth == 1 ? compare_inputs(p, p.groups[0]) : p.levels.back()) +
                                    (p.has_near_ends ? 1 : 0) + (mode == counting_mode::up && p.flag_copies() > 0 ? 1 : 0);
        EXPECT_LE(hit_inputs, lut_inputs) << n;
      }
    }
  }
}

// The runs that the flag's copies reload and that period_sel's copies are
// read by cover the state in order, and no reload run takes more than
// reload_fan_out bits of the masks: the fan-out bound at every width, up
// and down, for one and four ratios (fast_fan_out_check.sh holds the
// synthesised netlists to it).
TEST(PlanTest, CopiesSplitTheStateIntoBoundedReloadRuns) {
  const auto tiles = [](const std::vector<bit_group>& runs, unsigned n) {
    unsigned next = 0;
    for (const bit_group& run : runs) {
      if (run.low != next || run.bits == 0) return false;
      next += run.bits;
    }
    return next == n;
  };
  std::mt19937_64 random(21);
  bool copied = false;
  for (unsigned n = 8; n <= 64; n += 8) {
    const std::uint64_t top = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    for (int draw = 0; draw < 4; ++draw) {
      const std::uint64_t ratio = (top >> 1) + 2 + random() % ((top >> 1) - 2);
      for (const counting_mode mode : {counting_mode::up, counting_mode::down})
        for (const std::vector<std::uint64_t>& ratios :
             std::vector<std::vector<std::uint64_t>>{{ratio}, {ratio, 1000, 999, 5}, {ratio, 3, 77777, 12345678}}) {
          const auto d = wide::design_divider(mode, ratios, true);
          ASSERT_TRUE(d.has_value());
          const plan p = plan_for(*d);
          const unsigned width = d->config.flip_flops;
          ASSERT_TRUE(tiles(p.reload_groups, width)) << n;
          ASSERT_TRUE(tiles(p.select_groups, width)) << n;
          std::uint64_t reloaded = 0;
          for (const std::uint64_t mask : p.applied_masks) reloaded |= mask;
          for (const bit_group& run : p.reload_groups) {
            const std::uint64_t bits = run.bits >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << run.bits) - 1) << run.low;
            EXPECT_LE(std::popcount(reloaded & bits), static_cast<int>(reload_fan_out)) << n;
          }
          EXPECT_EQ(p.flag_copies() > 0, std::popcount(reloaded) > static_cast<int>(reload_fan_out));
          copied = copied || p.flag_copies() > 1;
        }
    }
  }
  EXPECT_TRUE(copied) << "no design took more than one copy of its flag";
}

// Counting up, upset copies of period_sel make the compares seek a mixture
// of the targets, each run's bits from the ratio its copy picks, until the
// next hit: no mixture may be the lock-up state, which never comes round.
// In each fixture, for every run of eight compares from bit 0 some target
// has all ones there, so that plain runs of eight would let one: 102's low
// byte and 110's next; at 20 bits 602067's bits 0 to 7, 684493's 8 to 15
// and 157613's 16 to 19.
TEST(PlanTest, UpsetCopiesOfPeriodSelNeverSeekTheLockUpState) {
  // Every choice of a ratio per run, as digits of a number in base k.
  const auto mixture_is_lockup = [](const std::vector<bit_group>& runs, const std::vector<std::uint64_t>& targets,
                                    std::uint64_t lockup) {
    const std::size_t k = targets.size();
    std::size_t choices = 1;
    for (std::size_t run = 0; run < runs.size(); ++run) choices *= k;
    for (std::size_t choice = 0; choice < choices; ++choice) {
      std::uint64_t mixture = 0;
      std::size_t digits = choice;
      for (const bit_group& run : runs) {
        const std::uint64_t bits = ((std::uint64_t{1} << run.bits) - 1) << run.low;
        mixture |= targets[digits % k] & bits;
        digits /= k;
      }
      if (mixture == lockup) return true;
    }
    return false;
  };
  for (const std::vector<std::uint64_t>& ratios :
       {std::vector<std::uint64_t>{60000, 102, 110, 50000, 40000},
        std::vector<std::uint64_t>{786433, 602067, 684493, 157613, 1000}}) {
    const wide::design fixture = wide::design_recovering_divider(counting_mode::up, ratios);
    const plan fixed = plan_for(fixture);
    const unsigned n = fixture.config.flip_flops;
    ASSERT_EQ(fixed.groups.size(), n) << "one state bit a compare";
    std::vector<bit_group> plain;
    for (unsigned low = 0; low < n; low += 8) plain.push_back({low, std::min(8u, n - low)});
    EXPECT_TRUE(mixture_is_lockup(plain, fixed.targets, *fixture.lockup_state)) << n << ": not a fixture";
    EXPECT_GT(fixed.select_copies(), 0u) << n;
    EXPECT_FALSE(fixed.select_unsplit) << n;
    EXPECT_FALSE(mixture_is_lockup(fixed.select_groups, fixed.targets, *fixture.lockup_state)) << n;
  }
  std::mt19937_64 random(7);
  bool copied = false;
  for (unsigned n = 9; n <= 24; ++n)
    for (int draw = 0; draw < 4; ++draw) {
      std::vector<std::uint64_t> ratios{(std::uint64_t{1} << (n - 1)) + 1 + random() % (std::uint64_t{1} << (n - 2))};
      while (ratios.size() < 5 + random() % 4) ratios.push_back(7 + random() % (std::uint64_t{1} << (n - 1)));
      const wide::design d = wide::design_recovering_divider(counting_mode::up, ratios);
      const plan p = plan_for(d);
      EXPECT_FALSE(mixture_is_lockup(p.select_groups, p.targets, *d.lockup_state)) << n;
      copied = copied || p.select_copies() > 0;
    }
  EXPECT_TRUE(copied) << "no drawn design took copies of period_sel";
}

// A recovering plan: each stage of the prediction's tree has one register
// that takes the clear (the start of a period and locked), within its LUT
// (the compares' stage through a register of its own, so that no compare
// of state bits reads the clear),
// and the lock-up tree reads every state bit once, within one LUT per
// register.
TEST(PlanTest, RecoveringPlansClearTheTreeAndSeeEveryBitOfTheLockUpState) {
  for (unsigned n = 3; n <= 64; ++n) {
    for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
      const std::uint64_t largest = n == 64 ? 0xffffffffffffffff : (std::uint64_t{1} << n) - 1;
      for (const std::vector<std::uint64_t>& ratios :
           std::vector<std::vector<std::uint64_t>>{{largest}, {largest, largest - 1, largest - 2, largest - 3}}) {
        const wide::design d = wide::design_recovering_divider(mode, ratios);
        const plan p = plan_for(d);
        ASSERT_TRUE(p.recovers && p.clears_tree) << n;
        // Bit 0 reads the feedback (through fb_ahead and the lowest tap
        // where there are more than two taps), one input of the reload and
        // locked; fb_ahead reads the bits below its taps and one input of
        // the reload.
        const int taps = std::popcount(d.config.xors);
        EXPECT_LE((p.ahead_taps != 0 ? 2 : taps) + 2, static_cast<int>(lut_inputs)) << n;
        if (p.ahead_taps != 0) {
          EXPECT_EQ(std::popcount(p.ahead_taps), taps - 1) << n;
          EXPECT_EQ(p.ahead_taps & d.config.xors, p.ahead_taps) << n;
        }
        EXPECT_EQ(clear_inputs(p), 2u) << "the start of a period and locked";
        for (const bit_group& g : p.groups) EXPECT_LE(compare_inputs(p, g), lut_inputs) << n;
        if (!p.levels.empty()) {
          EXPECT_EQ(p.levels[0], p.groups.size() + 1) << n;
        }
        // Each level reads every register of the one before once, and one
        // of its registers takes the clear.
        for (unsigned level = 1; level < p.levels.size(); ++level) {
          unsigned clears = 0;
          unsigned read = 0;
          for (unsigned j = 0; j < p.levels[level]; ++j) {
            const fan_in in = and_inputs(p, level, j);
            EXPECT_LE(in.count + (in.clear ? clear_inputs(p) : 0), lut_inputs) << n;
            if (in.count > 0) {
              EXPECT_EQ(in.first, read) << n << " level " << level;
            }
            read += in.count;
            clears += in.clear ? 1 : 0;
          }
          EXPECT_EQ(clears, 1u) << n << " level " << level;
          EXPECT_EQ(read, p.levels[level - 1]) << n << " level " << level;
        }
        const unsigned hit_inputs = p.depth == 1 ? compare_inputs(p, p.groups[0]) : p.levels.back();
        EXPECT_LE(hit_inputs + clear_inputs(p) + (p.has_near_ends ? 1 : 0), lut_inputs) << n;
        std::uint64_t seen = 0;
        for (const bit_group& g : p.lock_groups) {
          EXPECT_LE(g.bits, lut_inputs);
          std::uint64_t bits = 0;
          for (unsigned b = g.low; b < g.low + g.bits; ++b) bits |= std::uint64_t{1} << (b % n);
          EXPECT_EQ(seen & bits, 0u) << n;
          seen |= bits;
          // no lock-up compare reads the same bits as a compare of the state
          // bits alone
          for (const bit_group& c : p.groups) {
            if (!p.lock_levels.empty() && p.compare_select_bits == 0 && c.bits == g.bits) {
              EXPECT_NE(c.low, g.low) << n;
            }
          }
        }
        EXPECT_EQ(seen, n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1) << n;
        for (unsigned level = 1; level < p.lock_levels.size(); ++level)
          for (unsigned j = 0; j < p.lock_levels[level]; ++j)
            EXPECT_LE(lock_and_inputs(p, level, j).count, lut_inputs);
        if (!p.lock_levels.empty()) {
          EXPECT_LE(p.lock_levels.back(), lut_inputs) << n;
        }
      }
    }
  }
}

// Two levels while sel's four bits fit one LUT4, the measured figure after.
TEST(PlanTest, LutLevelsAreTwoUpToSixteenRatios) {
  const std::vector<std::pair<std::size_t, unsigned>> cases = {{1, 2}, {4, 2}, {5, 2}, {16, 2},
                                                               {17, 8}, {33, 13}, {65, 24}};
  for (const auto& [k, levels] : cases) EXPECT_EQ(lut_levels(k), levels) << k;
}

TEST(PlanTest, DefaultPlansDoNotClearTheTree) {
  const plan p = plan_for(designed(counting_mode::up, {0xfffffffffffffffe}));
  EXPECT_FALSE(p.recovers || p.clears_tree);
  EXPECT_TRUE(p.lock_groups.empty() && p.lock_levels.empty());
}

TEST(PlanTest, SixtyFourStagesAndOneRatioTakeThreeStagesOfFourBitCompares) {
  const plan p = plan_for(designed(counting_mode::up, {0xfffffffffffffffe}));
  EXPECT_EQ(p.depth, 3u);
  EXPECT_EQ(p.levels, (std::vector<unsigned>{16, 4}));
  EXPECT_FALSE(p.has_near_ends);
}

TEST(PlanTest, ShortPeriodsAmongWideOnesGetNearEndsAndASpareInput) {
  const plan p = plan_for(designed(counting_mode::down, {0xfffffffffffffffe, 2, 3}));
  EXPECT_TRUE(p.has_near_ends);
  EXPECT_EQ(p.levels, (std::vector<unsigned>{16, 4, 1}));
  ASSERT_EQ(p.near_ends.size(), 4u) << "counting down, near reaches depth clocks";
  EXPECT_EQ(p.near_ends[0], (std::vector<bool>{false, true, false}));
  EXPECT_EQ(p.near_ends[1], (std::vector<bool>{false, false, true}));
  EXPECT_EQ(p.near_ends[2], (std::vector<bool>{false, false, false}));
  EXPECT_EQ(p.near_ends[3], (std::vector<bool>{false, false, false}));
}

// With several ratios, near takes its ends from 2 on from period_sel where
// some ratio has one; with one ratio (nothing to pick) or none that short
// (ratio 2's end is loaded at the start as before) it does not.
TEST(PlanTest, NearLoadsFromPeriodSelWhereSeveralRatiosEndFromTwoClocksOn) {
  const struct {
    design_case design;
    bool from_period_sel;
  } cases[] = {
      {{counting_mode::up, {0xfffffffffffffffe, 3, 0x44254b1a7f}}, true},
      {{counting_mode::down, {0xfffffffffffffffe, 2, 3}}, true},
      {{counting_mode::down, {600000, 3}}, true},
      {{counting_mode::up, {0xfffffffffffffffe, 2}}, false},
      {{counting_mode::up, {3}}, false},
      {{counting_mode::down, {1000000, 77}}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plan_for(designed(c.design.mode, c.design.ratios)).near_from_period_sel, c.from_period_sel)
        << c.design.ratios[1 % c.design.ratios.size()];
}

TEST(PlanTest, TargetsAreTheStatesDepthClocksBeforeTheEnd) {
  for (const design_case& c : {design_case{counting_mode::up, {1000000, 77, 12345}},
                                  design_case{counting_mode::down, {0xfffffffff, 5}}}) {
    const wide::design d = designed(c.mode, c.ratios);
    const plan p = plan_for(d);
    for (std::size_t i = 0; i < p.targets.size(); ++i)
      EXPECT_EQ(state_ahead(d.config, p.targets[i], p.depth), c.mode == counting_mode::up ? d.patterns[i] : 0u);
  }
}

TEST(PlanTest, PreviousStateUndoesOneStep) {
  std::mt19937_64 random(7);
  for (const std::vector<std::uint64_t>& ratios : std::vector<std::vector<std::uint64_t>>{{3}, {255}, {0xfffffffffffffffe}}) {
    const wide::design d = designed(counting_mode::up, ratios);
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t state = random() & d.config.mask;
      EXPECT_EQ(previous_state(d.config, step(d, state)), state);
      EXPECT_EQ(step(d, previous_state(d.config, state)), state);
    }
  }
}

TEST(PlanTest, ReloadMasksTakeTheEndToTheStart) {
  const wide::design up_design = designed(counting_mode::up, {1000, 999, 3});
  const plan up_plan = plan_for(up_design);
  for (const std::uint64_t pattern : up_design.patterns) EXPECT_EQ(step(up_design, pattern) & ~up_plan.reload_masks[0], 0u);
  const wide::design down_design = designed(counting_mode::down, {1000, 999, 3});
  const plan down_plan = plan_for(down_design);
  for (std::size_t r = 0; r < down_design.patterns.size(); ++r)
    EXPECT_EQ(step(down_design, step(down_design, 0)) ^ down_plan.reload_masks[r], step(down_design, down_design.patterns[r]));
}

// What the form prints comes from these: the masks as the reload applies
// them with bit 0 in bit0_flips, the per-ratio flips of fb_ahead's parity,
// the lowest tap beside fb_ahead, and the stepped zero.
TEST(PlanTest, TheAppliedReloadAndItsFlagsAreTheMasksSplit) {
  bool bit_zero_seen = false;
  bool ahead_fix_seen = false;
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    for (const std::vector<std::uint64_t>& ratios : std::vector<std::vector<std::uint64_t>>{
             {1000, 999, 3}, {15, 10, 5, 2}, {0x8000000000000001, 0x123456789abcdef, 100000000, 1000}, {200, 30, 20}}) {
      for (const bool recovering : {false, true}) {
        const wide::design d = recovering ? wide::design_recovering_divider(mode, ratios) : designed(mode, ratios);
        const plan p = plan_for(d);
        EXPECT_EQ(p.stepped_zero, step(d, 0));
        ASSERT_EQ(p.applied_masks.size(), p.reload_masks.size());
        for (std::size_t r = 0; r < p.reload_masks.size(); ++r) {
          const std::uint64_t bit0 = (p.bit0_flips >> r) & 1u;
          EXPECT_EQ(bit0, p.reload_masks[r] & 1u) << r;
          EXPECT_EQ(p.applied_masks[r] | (p.bit_zero_fix ? bit0 : 0u), p.reload_masks[r]) << r;
          if (p.bit_zero_fix) {
            EXPECT_EQ(p.applied_masks[r] & 1u, 0u) << r;
          }
          if (p.ahead_taps != 0) {
            EXPECT_EQ(((p.ahead_flips >> r) & 1u) != 0, flips_ahead(p, r)) << r;
          }
        }
        if (p.ahead_taps != 0) {
          EXPECT_EQ(p.ahead_taps | (std::uint64_t{1} << p.lowest_tap), d.config.xors);
          EXPECT_EQ(p.ahead_taps & ((std::uint64_t{2} << p.lowest_tap) - 1), 0u) << "every other tap is above it";
        }
        bit_zero_seen = bit_zero_seen || p.bit_zero_fix;
        ahead_fix_seen = ahead_fix_seen || p.ahead_fix;
      }
    }
  }
  EXPECT_TRUE(bit_zero_seen) << "no case splits bit 0 off the masks";
  EXPECT_TRUE(ahead_fix_seen) << "no case flips fb_ahead's parity by ratio";
}

}  // namespace
}  // namespace tapdiv::fast
