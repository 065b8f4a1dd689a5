// Tests of the walk and the tap search of the 24-stage engine.
#include "engine.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tapdiv {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record.flip_flops = 0;
    record.mask = 0;
    record.xors = 0;
    record.inverts = 0;
    record.largest_ratio = 0;
    record.cycle_length = 0;
  }

  static std::vector<std::uint32_t> walk_after_start() {
    return {record.state_table.begin() + 2, record.state_table.begin() + 2 + record.cycle_length};
  }
};

struct walk_case {
  std::uint32_t mask, xors, inverts, largest;
  std::vector<std::uint32_t> states;  // after each clock, ending in the closing 0
  bool long_enough;
};

class WalkTest : public EngineTest, public ::testing::WithParamInterface<walk_case> {};

TEST_P(WalkTest, RecordsEveryStateFromZeroBackToZero) {
  const walk_case& c = GetParam();
  record.mask = c.mask;
  record.largest_ratio = c.largest;
  EXPECT_EQ(run_sequence(c.xors, c.inverts), c.long_enough);
  EXPECT_EQ(record.cycle_length, c.states.size());
  EXPECT_EQ(record.state_table[1], 0u);
  EXPECT_EQ(walk_after_start(), c.states);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, WalkTest,
    ::testing::Values(walk_case{0x3, 0x3, 0x1, 3, {1, 2, 0}, true},
                      walk_case{0xf, 0x9, 0x1, 15, {1, 2, 5, 10, 4, 9, 3, 6, 13, 11, 7, 14, 12, 8, 0}, true},
                      walk_case{0x7, 0x7, 0x2, 7, {1, 2, 4, 0}, false},
                      walk_case{0x7, 0x7, 0x2, 4, {1, 2, 4, 0}, true}));

TEST_F(EngineTest, CycleLengthDecidesAgainstLargestRatio) {
  record.mask = 0x1f;
  record.largest_ratio = 31;
  EXPECT_FALSE(run_sequence(0x15, 0x4));
  EXPECT_EQ(record.cycle_length, 30u);
  record.largest_ratio = 30;
  EXPECT_TRUE(run_sequence(0x15, 0x4));
  EXPECT_EQ(record.cycle_length, 30u);
}

TEST_F(EngineTest, ShortWalkLeavesLongerWalkAboveItsClosingZero) {
  record.mask = 0xf;
  run_sequence(0x9, 0x1);
  const std::vector<std::uint32_t> long_walk = walk_after_start();
  record.mask = 0x7;
  run_sequence(0x7, 0x2);
  ASSERT_EQ(record.cycle_length, 4u);
  EXPECT_EQ(walk_after_start(), (std::vector<std::uint32_t>{1, 2, 4, 0}));
  for (std::size_t k = 4; k < long_walk.size(); ++k) EXPECT_EQ(record.state_table[2 + k], long_walk[k]) << k;
}

struct search_case {
  std::uint32_t flip_flops, largest;
  bool found;
  std::uint32_t xors, inverts, cycle;  // the winner, or the last candidate tried
};

class SearchTest : public EngineTest, public ::testing::WithParamInterface<search_case> {};

TEST_P(SearchTest, FindsFirstSufficientCandidate) {
  const search_case& c = GetParam();
  record.flip_flops = c.flip_flops;
  record.largest_ratio = c.largest;
  EXPECT_EQ(find_taps(), c.found);
  EXPECT_EQ(record.mask, (1u << c.flip_flops) - 1);
  EXPECT_EQ(record.xors, c.xors);
  EXPECT_EQ(record.inverts, c.inverts);
  EXPECT_EQ(record.cycle_length, c.cycle);
  EXPECT_EQ(record.state_table[record.cycle_length + 1], 0u);
}

INSTANTIATE_TEST_SUITE_P(HardestRatioPerWidth, SearchTest,
                         ::testing::Values(search_case{2, 3, true, 0x3, 0x1, 3}, search_case{3, 7, true, 0x5, 0x1, 7},
                                           search_case{4, 15, true, 0x9, 0x1, 15},
                                           search_case{5, 31, true, 0x12, 0x2, 31},
                                           search_case{6, 63, true, 0x21, 0x1, 63},
                                           search_case{7, 127, true, 0x41, 0x1, 127},
                                           search_case{8, 255, false, 0xe0, 0x40, 254},
                                           search_case{9, 511, true, 0x108, 0x8, 511}));

INSTANTIATE_TEST_SUITE_P(Ratios, SearchTest,
                         ::testing::Values(search_case{8, 254, true, 0x83, 0x1, 254},
                                           search_case{5, 21, true, 0x11, 0x1, 21},
                                           search_case{5, 22, true, 0x12, 0x2, 31},
                                           search_case{8, 200, true, 0x84, 0x4, 217},
                                           search_case{24, (1u << 24) - 2, true, 0x800003, 0x1, (1u << 24) - 2}));

}  // namespace
}  // namespace tapdiv
