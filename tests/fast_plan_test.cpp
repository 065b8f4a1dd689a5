// Tests of the pipelined divider's plan: a clock-by-clock model of the fast
// divider built from the plan must tick exactly as the compact divider does
// under random ce, rst and sel, and every register of the plan must fit one
// LUT with up to four ratios at every width.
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
  return next_state(feedback{d.config.flip_flops, d.config.xors, d.config.inverts}, state);
}

std::size_t clamped(const wide::design& d, std::size_t sel) { return sel < d.ratios.size() ? sel : 0; }

bool up(const wide::design& d) { return d.mode == counting_mode::up; }

// The compact divider: the register compared whole with the end.
struct compact_model {
  const wide::design& d;
  std::uint64_t state = 0;
  std::size_t period_sel = 0;

  bool at_end() const { return state == (up(d) ? d.patterns[period_sel] : 0); }
  bool tick(bool ce, bool rst) const { return ce && !rst && at_end(); }
  void clock(bool ce, bool rst, std::size_t sel) {
    const std::size_t chosen = clamped(d, sel);
    if (rst || (ce && at_end())) {
      state = up(d) ? 0 : d.patterns[chosen];
      period_sel = chosen;
    } else if (ce) {
      state = step(d, state);
    }
  }
};

// The fast divider as the writers render the plan, register by register.
struct fast_model {
  const wide::design& d;
  const plan& p;
  std::uint64_t state = 0;
  std::size_t period_sel = 0;
  std::vector<std::vector<bool>> levels;
  std::vector<bool> near;  // near[m - 1]: the end is m enabled clocks away
  bool hit = false;
  bool loaded = false;
  bool bit_zero_flip = false;

  fast_model(const wide::design& design, const plan& pl)
      : d(design), p(pl), near(pl.near_ends.size()) {
    for (const unsigned size : p.levels) levels.emplace_back(size);
  }

  std::uint64_t target() const { return p.targets[up(d) ? period_sel : 0]; }
  bool group_matches(const bit_group& g) const {
    const std::uint64_t mask = ((std::uint64_t{1} << g.bits) - 1) << g.low;
    return (state & mask) == (target() & mask);
  }
  bool tick(bool ce, bool rst) const { return ce && !rst && hit; }

  // A load of the ratio chosen, by rst or by the edge that takes a tick.
  void start_period(std::size_t chosen) {
    period_sel = chosen;
    for (std::size_t m = 0; m < near.size(); ++m) near[m] = p.near_ends[m][chosen];
    loaded = !up(d);
    bit_zero_flip = p.bit_zero_fix && (p.reload_masks[chosen] & 1u);
  }

  std::uint64_t reloaded() const {
    std::uint64_t next = step(d, state);
    if (up(d) && hit) next &= ~p.reload_masks[0];
    if (!up(d) && loaded) next ^= p.reload_masks[period_sel] & (p.bit_zero_fix ? ~std::uint64_t{1} : ~std::uint64_t{0});
    return bit_zero_flip ? next ^ 1u : next;
  }

  void clock(bool ce, bool rst, std::size_t sel) {
    const std::size_t chosen = clamped(d, sel);
    if (rst) {
      state = up(d) ? 0 : step(d, 0);
      for (auto& level : levels) std::fill(level.begin(), level.end(), false);
      start_period(chosen);
      hit = false;
      return;
    }
    if (!ce) return;
    const bool near_end = !near.empty() && near[0];
    bool next_hit = near_end;
    if (levels.empty()) next_hit = next_hit || group_matches(p.groups[0]);
    else next_hit = next_hit || std::all_of(levels.back().begin(), levels.back().end(), [](bool b) { return b; });
    for (std::size_t level = levels.size(); level-- > 1;) {
      for (unsigned j = 0; j < levels[level].size(); ++j) {
        const fan_in in = and_inputs(p, static_cast<unsigned>(level), j);
        const auto first = levels[level - 1].begin() + in.first;
        levels[level][j] = std::all_of(first, first + in.count, [](bool b) { return b; });
      }
    }
    for (std::size_t j = 0; !levels.empty() && j < p.groups.size(); ++j) levels[0][j] = group_matches(p.groups[j]);
    state = reloaded();
    if (hit) {
      start_period(chosen);
    } else {
      for (std::size_t m = 0; m < near.size(); ++m) near[m] = m + 1 < near.size() && near[m + 1];
      loaded = false;
      bit_zero_flip = false;
    }
    hit = next_hit;
  }

  // The register as the compact divider holds it: counting down, the first
  // state of a period is still the stepped zero here until it steps on.
  std::uint64_t compact_state(std::uint64_t compact) const { return loaded ? step(d, 0) : compact; }
};

struct lock_step_case {
  counting_mode mode;
  std::vector<std::uint64_t> ratios;
};

void PrintTo(const lock_step_case& c, std::ostream* os) {
  *os << (c.mode == counting_mode::up ? "U" : "D");
  for (const std::uint64_t ratio : c.ratios) *os << ' ' << ratio;
}

class LockStepTest : public ::testing::TestWithParam<lock_step_case> {};

// Random ce (mostly high), rare rst and sel changing at random moments,
// out of range too; tick and the registers the two share must agree in
// every clock after the first reset, and hit must be the compact at_end.
TEST_P(LockStepTest, TicksAsTheCompactDividerEveryClock) {
  const wide::design d = designed(GetParam().mode, GetParam().ratios);
  const plan p = plan_for(d);
  compact_model compact{d};
  fast_model fast(d, p);
  std::mt19937_64 random(12345);
  std::bernoulli_distribution ce_high(0.8), reset(0.001), new_sel(0.05);
  std::uniform_int_distribution<std::size_t> any_sel(0, (std::size_t{1} << hdl::select_width(d.ratios.size())) - 1);
  std::size_t sel = 0;
  unsigned ticks = 0;
  compact.clock(true, true, sel);
  fast.clock(true, true, sel);
  for (int clock = 0; clock < 100000; ++clock) {
    const bool ce = ce_high(random), rst = reset(random);
    if (new_sel(random)) sel = any_sel(random);
    ASSERT_EQ(fast.tick(ce, rst), compact.tick(ce, rst)) << "clock " << clock;
    ASSERT_EQ(fast.hit, compact.at_end()) << "clock " << clock;
    ticks += compact.tick(ce, rst) ? 1 : 0;
    compact.clock(ce, rst, sel);
    fast.clock(ce, rst, sel);
    ASSERT_EQ(fast.state, fast.compact_state(compact.state)) << "clock " << clock;
    if (fast.loaded) {
      ASSERT_EQ(compact.state, d.patterns[fast.period_sel]) << "clock " << clock;
    }
    if (up(d)) {
      ASSERT_EQ(fast.period_sel, compact.period_sel) << "clock " << clock;
    }
  }
  EXPECT_GT(ticks, 100u) << "too few periods ended to compare the styles";
}

INSTANTIATE_TEST_SUITE_P(
    Designs, LockStepTest,
    ::testing::Values(lock_step_case{counting_mode::up, {3}}, lock_step_case{counting_mode::down, {3, 2}},
                      lock_step_case{counting_mode::up, {10, 5}}, lock_step_case{counting_mode::down, {15, 10, 5, 2}},
                      lock_step_case{counting_mode::up, {21, 20, 19, 18, 17}},
                      lock_step_case{counting_mode::down, {200, 7, 100}}, lock_step_case{counting_mode::up, {255}},
                      lock_step_case{counting_mode::up, {1000, 2, 3, 4}},
                      lock_step_case{counting_mode::down, {1000, 4, 2, 3}},
                      lock_step_case{counting_mode::up, {0xffffffffffffffff - 1, 2, 3, 5}},
                      lock_step_case{counting_mode::down, {0x8000000000000000, 3, 4, 6}},
                      lock_step_case{counting_mode::up, {0x123456789abcdef, 4, 2}},
                      lock_step_case{counting_mode::down, {0x7fffffffffffffff, 2}},
                      lock_step_case{counting_mode::up, {0xfffffffff, 2, 3, 4, 5, 6, 7}},
                      lock_step_case{counting_mode::up, {40000, 39999, 3}},
                      lock_step_case{counting_mode::down, {600000, 3}}));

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
        const unsigned hit_inputs =
            (p.depth == 1 ? compare_inputs(p, p.groups[0]) : p.levels.back()) + (p.has_near_ends ? 1 : 0);
        EXPECT_LE(hit_inputs, lut_inputs) << n;
      }
    }
  }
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

TEST(PlanTest, TargetsAreTheStatesDepthClocksBeforeTheEnd) {
  for (const lock_step_case& c : {lock_step_case{counting_mode::up, {1000000, 77, 12345}},
                                  lock_step_case{counting_mode::down, {0xfffffffff, 5}}}) {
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

}  // namespace
}  // namespace tapdiv::fast
