// Tests of the wide design engine: against tapdiv's own search and report up
// to 24 stages, and by stepping the register beyond.
#include "wide.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "candidates.hpp"
#include "cycle.hpp"
#include "engine.hpp"

namespace tapdiv::wide {
namespace {

using ratio_set = std::vector<std::uint64_t>;

// Each case runs two searches on the same ratios: find_taps, which works through the global
// record, and design_divider, which takes arguments and returns its result. The two must agree on
// failure as well as on each field of a success.
class AgainstTapdivTest : public ::testing::TestWithParam<std::tuple<counting_mode, ratio_set>> {};

// What the driver prints, read from the record after find_taps.
TEST_P(AgainstTapdivTest, SameConfigurationAndPatterns) {
  const auto& [mode, ratios] = GetParam();
  const std::uint64_t largest = *std::max_element(ratios.begin(), ratios.end());
  // record carries input and output alike, so both fields must be set before find_taps runs. The
  // stage count is the number of binary digits of the largest ratio: 1000 lies between 512 and
  // 1023, so it starts at 10. The casts lose nothing for the ratios listed below, which stay under
  // 2^24.
  record.largest_ratio = static_cast<std::uint32_t>(largest);
  record.flip_flops = static_cast<std::uint32_t>(std::bit_width(largest));
  const bool found = find_taps();
  // Widening is off, so that both searches are held to the same number of stages and a failure of
  // one can be compared with a failure of the other.
  const std::optional<design> result = design_divider(mode, ratios, false);
  ASSERT_EQ(result.has_value(), found);
  if (!found) return;
  EXPECT_EQ(result->minimal_flip_flops, record.flip_flops);
  EXPECT_EQ(result->config.flip_flops, record.flip_flops);
  EXPECT_EQ(result->config.xors, record.xors);
  EXPECT_EQ(result->config.inverts, record.inverts);
  EXPECT_EQ(result->config.mask, record.mask);
  EXPECT_EQ(result->config.cycle_length, record.cycle_length);
  EXPECT_EQ(result->ratios, ratios);
  // An assertion, not an expectation, because the loop below indexes patterns by the position of
  // the ratio.
  ASSERT_EQ(result->patterns.size(), ratios.size());
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    const auto n = static_cast<std::uint32_t>(ratios[i]);
    // Entry i of the table is the state i - 1 clocks after zero. With a cycle of 15 and ratio 10,
    // counting up ends at entry 10, nine clocks after zero; counting down starts at entry 7, six
    // clocks after zero and so nine before its return.
    const std::uint32_t index = mode == counting_mode::up ? n : record.cycle_length - n + 2;
    EXPECT_EQ(result->patterns[i], record.state_table[index]) << n;
  }
}

// Combine pairs each set with both directions. The sets include unsorted and repeated ratios,
// whose order must be kept, and reach 16777215, the largest ratio that 24 stages can hold.
INSTANTIATE_TEST_SUITE_P(
    RatioSets, AgainstTapdivTest,
    ::testing::Combine(::testing::Values(counting_mode::up, counting_mode::down),
                       ::testing::Values(ratio_set{3}, ratio_set{2, 3}, ratio_set{15, 10, 5, 2}, ratio_set{10},
                                         ratio_set{21}, ratio_set{22, 21}, ratio_set{200, 2, 200}, ratio_set{254, 7},
                                         ratio_set{255}, ratio_set{511, 3}, ratio_set{1000, 999, 17},
                                         ratio_set{4095}, ratio_set{65535, 65534}, ratio_set{131071, 5},
                                         ratio_set{1048575, 9, 1048574}, ratio_set{5000000, 4999999, 2},
                                         ratio_set{16777214, 5, 100}, ratio_set{16777215})));

// 255 has eight binary digits, but no candidate of eight stages is long enough, as the call
// without widening shows. With widening, minimal_flip_flops still reports 8 while the
// configuration has 9, and the patterns must come from the nine-stage register.
TEST(DesignTest, WidensUntilACandidateIsLongEnough) {
  const ratio_set ratios{255, 100};
  EXPECT_FALSE(design_divider(counting_mode::up, ratios, false).has_value());
  const std::optional<design> widened = design_divider(counting_mode::up, ratios, true);
  ASSERT_TRUE(widened.has_value());
  EXPECT_EQ(widened->minimal_flip_flops, 8u);
  EXPECT_EQ(widened->config.flip_flops, 9u);
  const std::optional<configuration> nine = find_configuration(9, 255);
  ASSERT_TRUE(nine.has_value());
  EXPECT_EQ(widened->config.xors, nine->xors);
  EXPECT_EQ(widened->config.inverts, nine->inverts);
  EXPECT_EQ(widened->patterns, (std::vector<std::uint64_t>{pattern_for(*nine, counting_mode::up, 255),
                                                           pattern_for(*nine, counting_mode::up, 100)}));
}

// This ratio, 2^64 - 1, already needs 64 stages, and 65 are refused, so allowing wider registers
// can't help.
TEST(DesignTest, NoSixtyFourStageCandidateReachesTheLargestRatio) {
  const ratio_set ratios{~std::uint64_t{0}};
  EXPECT_FALSE(find_configuration(64, ratios[0]).has_value());
  EXPECT_FALSE(design_divider(counting_mode::down, ratios, true).has_value());
}

// The parameters are the number of stages and the least cycle length to accept.
class WideSearchTest : public ::testing::TestWithParam<std::tuple<unsigned, std::uint64_t>> {};

// The first candidate in order whose exact cycle length is long enough: the
// bound that settles most candidates early must never skip one.
TEST_P(WideSearchTest, FirstSufficientCandidateInOrder) {
  const auto [n, largest] = GetParam();
  std::optional<configuration> expected;
  // The expected result comes from computing the exact cycle length of each candidate in turn,
  // without the early bound. Returning false moves on to the next candidate and true ends the
  // search, so expected holds the first that suffices.
  search_candidates<std::uint64_t>(n, [&](std::uint64_t xors, std::uint64_t inverts) {
    const std::uint64_t cycle = predicted_cycle_length(feedback{n, xors, inverts});
    if (cycle < largest) return false;
    expected = configuration{n, xors, inverts, feedback_mask(n), cycle};
    return true;
  });
  const std::optional<configuration> found = find_configuration(n, largest);
  ASSERT_EQ(found.has_value(), expected.has_value());
  if (!found) return;
  EXPECT_EQ(found->xors, expected->xors);
  EXPECT_EQ(found->inverts, expected->inverts);
  EXPECT_EQ(found->mask, expected->mask);
  EXPECT_EQ(found->cycle_length, expected->cycle_length);
}

// The required lengths run from half of 2^n, through three quarters, up to 2^n - 1, so that both
// lenient and strict limits are put to the bound.
INSTANTIATE_TEST_SUITE_P(Wide, WideSearchTest,
                         ::testing::Values(std::tuple{25u, (std::uint64_t{1} << 25) - 1},
                                           std::tuple{32u, (std::uint64_t{1} << 32) - 1},
                                           std::tuple{32u, std::uint64_t{3} << 30},
                                           std::tuple{40u, (std::uint64_t{1} << 40) - 1},
                                           std::tuple{48u, (std::uint64_t{1} << 47) + 1},
                                           std::tuple{64u, std::uint64_t{1} << 63},
                                           std::tuple{64u, ~std::uint64_t{0} - (std::uint64_t{1} << 62)}));

class WidePatternTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(WidePatternTest, PatternsEndTheirCountsByStepping) {
  const unsigned n = GetParam();
  // The last ratio, 2^(n - 1), has n binary digits and so forces a register of n stages; for n =
  // 25 it is 16777216.
  const ratio_set ratios{2, 3, 77, 1000, std::uint64_t{1} << (n - 1)};
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const std::optional<design> result = design_divider(mode, ratios, false);
    ASSERT_TRUE(result.has_value());
    const feedback f{n, result->config.xors, result->config.inverts};
    // The last ratio is there to set the width and is not stepped: at 64 stages it would take
    // about 2^63 clocks.
    for (std::size_t i = 0; i + 1 < ratios.size(); ++i) {
      // Up: N - 1 clocks from zero reach the pattern. Down: N - 1 clocks from
      // the pattern reach zero, and not sooner.
      std::uint64_t state = mode == counting_mode::up ? 0 : result->patterns[i];
      // The loop makes one clock fewer than the ratio, because the starting state counts as well;
      // ratio 3 takes clocks 1 and 2.
      for (std::uint64_t clock = 1; clock < ratios[i]; ++clock) {
        state = next_state(f, state);
        // The last clock is left out of this check, since that is where zero is due.
        if (mode == counting_mode::down && clock + 1 < ratios[i]) {
          ASSERT_NE(state, 0u) << ratios[i];
        }
      }
      EXPECT_EQ(state, mode == counting_mode::up ? result->patterns[i] : 0u) << ratios[i];
    }
    // A ratio equal to the cycle length is the upper limit. Counting up, its pattern is the last
    // state before zero; counting down, it is the first state after zero, where a single 1 has
    // been shifted in.
    const std::uint64_t whole_cycle = pattern_for(result->config, mode, result->config.cycle_length);
    if (mode == counting_mode::up) {
      EXPECT_EQ(next_state(f, whole_cycle), 0u);
    } else {
      EXPECT_EQ(whole_cycle, 1u);
    }
  }
}

// 25 is the first width beyond the comparison with find_taps, and 64 fills the whole word, leaving
// no spare bit above the register.
INSTANTIATE_TEST_SUITE_P(Wide, WidePatternTest, ::testing::Values(25u, 32u, 48u, 64u));

TEST(PreconditionTest, RefusesWhatTheInterfaceExcludes) {
  EXPECT_THROW(find_configuration(1, 3), std::invalid_argument);
  EXPECT_THROW(find_configuration(65, 3), std::invalid_argument);
  // Four stages with a cycle of 15 give pattern_for a real configuration, so the two calls below
  // can fail only because of their ratios: 1 is too short and 16 exceeds the cycle.
  const configuration config = *find_configuration(4, 15);
  EXPECT_THROW(pattern_for(config, counting_mode::up, 1), std::invalid_argument);
  EXPECT_THROW(pattern_for(config, counting_mode::down, 16), std::invalid_argument);
  // The bad ratio stands between two good ones, so a check of the first, last or largest ratio
  // alone would miss it.
  EXPECT_THROW(design_divider(counting_mode::up, ratio_set{5, 1, 9}, true), std::invalid_argument);
  EXPECT_THROW(design_divider(counting_mode::up, ratio_set{}, true), std::invalid_argument);
}

// A largest ratio of 2 has two binary digits, so two stages, like ratio 3.
TEST(RatioTwoTest, IsATwoStageDivider) {
  for (const counting_mode mode : {counting_mode::up, counting_mode::down}) {
    const std::optional<design> result = design_divider(mode, ratio_set{2, 2}, false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->config.flip_flops, 2u);
    // Ratio 2 takes one clock between its two states: counting up ends one clock after zero, and
    // counting down starts one clock before it. With a cycle of 3 that is the state after two
    // clocks.
    const std::uint64_t expected = mode == counting_mode::up ? state_after(result->config, 1)
                                                             : state_after(result->config, result->config.cycle_length - 1);
    EXPECT_EQ(result->patterns, (std::vector<std::uint64_t>{expected, expected}));
  }
}

}  // namespace
}  // namespace tapdiv::wide
