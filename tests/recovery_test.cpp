// Tests of the recovering configurations: certified maximal at every width,
// the first in their order, the lock-up state a fixed point and the only
// state off the cycle; and the short cycles against a walk of every state.
#include "recovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>
#include <vector>

#include "candidates.hpp"
#include "primes.hpp"

namespace tapdiv::wide {
namespace {

using cycle_list = std::vector<std::vector<std::uint64_t>>;

std::uint64_t full_cycle(unsigned n) { return n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

class EveryWidthTest : public ::testing::TestWithParam<unsigned> {};

// The order of the walk from zero is 2^n - 1 exactly: 2^n - 1 clocks lead
// back to zero and no (2^n - 1) / p clocks do, for the primes p of 2^n - 1;
// the factorising predictor, a separate road, agrees.
TEST_P(EveryWidthTest, RecoveringConfigurationIsCertifiedMaximal) {
  const unsigned n = GetParam();
  const configuration config = recovering_configuration(n);
  const feedback step = step_of(config);
  const std::uint64_t whole = full_cycle(n);
  EXPECT_EQ(config.flip_flops, n);
  EXPECT_EQ(config.mask, whole);
  EXPECT_EQ(config.cycle_length, whole);
  EXPECT_EQ(jump_ahead(step, whole), 0u);
  for (const std::uint64_t p : mersenne_prime_factors(n)) {
    EXPECT_EQ(whole % p, 0u);
    EXPECT_NE(jump_ahead(step, whole / p), 0u) << p;
  }
  EXPECT_EQ(predicted_cycle_length(step), whole);

  const int taps = std::popcount(config.xors);
  EXPECT_TRUE(taps == 2 || taps == 4) << std::hex << config.xors;
  if (n % 8 == 0) {
    EXPECT_EQ(taps, 4) << "no two-tap feedback is maximal at a multiple of 8";
  }
  EXPECT_NE(config.xors >> (n - 1), 0u);
  EXPECT_EQ(std::popcount(config.inverts), 1);
  EXPECT_EQ(config.inverts, config.xors & (~config.xors + 1)) << "the lowest tap is the inverted one";

  // One inverted tap of an even number: the all-ones state steps to itself.
  const std::uint64_t lockup = lockup_state(config);
  EXPECT_EQ(lockup, whole);
  EXPECT_EQ(next_state(step, lockup), lockup);
}

// Every candidate before the chosen one, two-tap ones first, then four-tap
// ones, falls short of the maximal cycle by the factorising predictor.
TEST_P(EveryWidthTest, RecoveringConfigurationIsTheFirstMaximalInOrder) {
  const unsigned n = GetParam();
  const configuration chosen = recovering_configuration(n);
  const auto reached_chosen = [&](std::uint64_t xors, std::uint64_t inverts) {
    if (xors == chosen.xors && inverts == chosen.inverts) return true;
    EXPECT_LT(predicted_cycle_length(feedback{n, xors, inverts}), full_cycle(n)) << std::hex << xors;
    return false;
  };
  const bool two_tap = search_two_tap_candidates<std::uint64_t>(n, reached_chosen);
  EXPECT_TRUE(two_tap || search_four_tap_candidates<std::uint64_t>(n, reached_chosen));
}

INSTANTIATE_TEST_SUITE_P(TwoTo64, EveryWidthTest, ::testing::Range(2u, 65u));

// Every cycle of the step by walking every state of the register, with the
// ones of at most max_length states off zero in the listed order.
cycle_list walked_short_cycles(const configuration& config, unsigned max_length) {
  const feedback step = step_of(config);
  std::vector<bool> seen(config.mask + 1, false);
  std::map<std::pair<std::size_t, std::uint64_t>, std::vector<std::uint64_t>> found;
  for (std::uint64_t start = 0; start <= config.mask; ++start) {
    if (seen[start]) continue;
    std::vector<std::uint64_t> cycle;
    for (std::uint64_t s = start; !seen[s]; s = next_state(step, s)) {
      seen[s] = true;
      cycle.push_back(s);
    }
    // The step is a permutation, so the walk from an unseen state closes on it.
    EXPECT_EQ(next_state(step, cycle.back()), start);
    if (cycle.size() > max_length || std::find(cycle.begin(), cycle.end(), 0) != cycle.end()) continue;
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    found[{cycle.size(), cycle.front()}] = cycle;
  }
  cycle_list cycles;
  for (auto& [key, cycle] : found) cycles.push_back(cycle);
  return cycles;
}

struct short_cycle_case {
  unsigned flip_flops;
  std::uint64_t xors;
  std::uint64_t inverts;
};

class ShortCycleTest : public ::testing::TestWithParam<short_cycle_case> {};

TEST_P(ShortCycleTest, MatchesAWalkOfEveryState) {
  const auto [n, xors, inverts] = GetParam();
  const configuration config{n, xors, inverts, full_cycle(n), 0};
  for (const unsigned max_length : {1u, 2u, 7u, 16u}) {
    const cycle_list walked = walked_short_cycles(config, max_length);
    EXPECT_EQ(short_cycles_off_zero(config, max_length), walked) << max_length;
  }
}

// The defaults of U 255 (widened to 9 stages), U 200 3 and U 50000, all with
// cycles off zero; three-tap ones, whose all-ones state is not fixed;
// recovering ones; and one without an inverted tap, whose zero is a fixed
// point and so never listed.
INSTANTIATE_TEST_SUITE_P(Configurations, ShortCycleTest,
                         ::testing::Values(short_cycle_case{9, 0x102, 0x2}, short_cycle_case{8, 0x84, 0x4},
                                           short_cycle_case{16, 0x8004, 0x4}, short_cycle_case{4, 0x9, 0x1},
                                           short_cycle_case{8, 0x83, 0x1}, short_cycle_case{10, 0x205, 0x1},
                                           short_cycle_case{12, 0x803, 0x1}, short_cycle_case{13, 0x1003, 0x2},
                                           short_cycle_case{12, 0x883, 0x1}, short_cycle_case{16, 0x8805, 0x1},
                                           short_cycle_case{6, 0x21, 0x0}));

TEST(ShortCycleTest, WideRegistersKeepTheirShortCycles) {
  // Taps 63, 1 and 0 read one odd and two even bits of an alternating state,
  // so its two phases step into each other.
  const std::uint64_t alternating = 0x5555555555555555;
  const configuration config{64, 0x8000000000000003, 0x1, full_cycle(64), 0};
  const cycle_list cycles = short_cycles_off_zero(config, 2);
  const feedback step = step_of(config);
  for (const std::vector<std::uint64_t>& cycle : cycles) {
    ASSERT_LE(cycle.size(), 2u);
    for (std::size_t i = 0; i < cycle.size(); ++i) EXPECT_EQ(next_state(step, cycle[i]), cycle[(i + 1) % cycle.size()]);
  }
  EXPECT_EQ(cycles, (cycle_list{{alternating, ~alternating}}));
}

class RecoveringDesignTest : public ::testing::TestWithParam<std::vector<std::uint64_t>> {};

// The walk from zero visits every state but the lock-up state before it
// comes back, so from any of them each pattern (up) or zero (down) is at
// most 2^n - 2 clocks away; the patterns end their counts.
TEST_P(RecoveringDesignTest, EveryStateButTheLockupIsOnTheCycle) {
  const std::vector<std::uint64_t>& ratios = GetParam();
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const design d = design_recovering_divider(mode, ratios);
    const unsigned n = d.config.flip_flops;
    EXPECT_EQ(n, static_cast<unsigned>(std::bit_width(*std::max_element(ratios.begin(), ratios.end()))));
    EXPECT_EQ(d.minimal_flip_flops, n);
    const feedback step = step_of(d.config);
    std::vector<bool> on_cycle(d.config.mask + 1, false);
    std::uint64_t s = 0;
    for (; !on_cycle[s]; s = next_state(step, s)) on_cycle[s] = true;
    EXPECT_EQ(s, 0u);
    ASSERT_TRUE(d.lockup_state.has_value());
    const std::uint64_t lockup = *d.lockup_state;
    EXPECT_EQ(lockup, lockup_state(d.config));
    for (std::uint64_t state = 0; state <= d.config.mask; ++state)
      ASSERT_EQ(on_cycle[state], state != lockup) << std::hex << state;
    for (std::size_t i = 0; i < ratios.size(); ++i) EXPECT_EQ(d.patterns[i], pattern_for(d.config, mode, ratios[i]));
  }
}

// U 255 needs a ninth stage by default, U 200 3 has 39 dead states by
// default, 1000 and 7 already have a maximal default.
INSTANTIATE_TEST_SUITE_P(RatioSets, RecoveringDesignTest,
                         ::testing::Values(std::vector<std::uint64_t>{255}, std::vector<std::uint64_t>{200, 3},
                                           std::vector<std::uint64_t>{1000, 7}, std::vector<std::uint64_t>{3},
                                           std::vector<std::uint64_t>{2},
                                           std::vector<std::uint64_t>{2, 5, 65535}));

TEST(RecoveringDesignTest, DesignsWhatNoDefaultCandidateReaches) {
  const std::vector<std::uint64_t> ratios{~std::uint64_t{0}, 3};
  EXPECT_FALSE(design_divider(counting_mode::up, ratios, true).has_value());
  const design d = design_recovering_divider(counting_mode::up, ratios);
  EXPECT_EQ(d.config.flip_flops, 64u);
  EXPECT_EQ(d.config.cycle_length, ratios[0]);
  // The longest ratio ends at the state just before zero comes round again.
  EXPECT_EQ(next_state(step_of(d.config), d.patterns[0]), 0u);
}

TEST(RecoveringDesignTest, KeepsAMaximalTwoTapDefault) {
  const std::vector<std::uint64_t> ratios{1000, 7};
  const std::optional<design> d = design_divider(counting_mode::down, ratios, true);
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(d->lockup_state.has_value());
  const design recovering = design_recovering_divider(counting_mode::down, ratios);
  EXPECT_EQ(recovering.config.xors, d->config.xors) << "a maximal two-tap default is kept";
  EXPECT_EQ(recovering.patterns, d->patterns);
}

TEST(RecoveryPreconditionTest, RefusesWhatTheInterfaceExcludes) {
  EXPECT_THROW(recovering_configuration(1), std::invalid_argument);
  EXPECT_THROW(recovering_configuration(65), std::invalid_argument);
  const configuration not_maximal{9, 0x103, 0x1, full_cycle(9), 0};
  EXPECT_FALSE(has_maximal_cycle(step_of(not_maximal)));
  EXPECT_THROW(lockup_state(not_maximal), std::invalid_argument);
  EXPECT_THROW(short_cycles_off_zero(not_maximal, 0), std::invalid_argument);
  EXPECT_THROW(short_cycles_off_zero(not_maximal, 17), std::invalid_argument);
  EXPECT_THROW(design_recovering_divider(counting_mode::up, std::vector<std::uint64_t>{}), std::invalid_argument);
  EXPECT_THROW(design_recovering_divider(counting_mode::up, std::vector<std::uint64_t>{5, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace tapdiv::wide
