// Tests of the walk and the tap search of the 24-stage engine.
#include "engine.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tapdiv {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  // record is global and shared by the tests, so what one leaves must not reach the next.
  // state_table is not reset here and may still hold an earlier test's states.
  void SetUp() override {
    record.flip_flops = 0;
    record.mask = 0;
    record.xors = 0;
    record.inverts = 0;
    record.largest_ratio = 0;
    record.cycle_length = 0;
  }

  // Slot 1 holds the starting zero, so the states after each clock begin at slot 2 and the closing
  // zero is in slot cycle_length + 1. The slice depends on the current cycle_length, so call this
  // before another walk changes it; the vector is a copy and outlives that walk.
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

// The last two cases walk the same four-state cycle, 0, 1, 2, 4 and back to 0. It is too short for
// a largest ratio of 7 and just enough for 4, so only the result differs.
INSTANTIATE_TEST_SUITE_P(
    Walks, WalkTest,
    ::testing::Values(walk_case{0x3, 0x3, 0x1, 3, {1, 2, 0}, true},
                      walk_case{0xf, 0x9, 0x1, 15, {1, 2, 5, 10, 4, 9, 3, 6, 13, 11, 7, 14, 12, 8, 0}, true},
                      walk_case{0x7, 0x7, 0x2, 7, {1, 2, 4, 0}, false},
                      walk_case{0x7, 0x7, 0x2, 4, {1, 2, 4, 0}, true}));

// A cycle equal to the largest ratio is enough: 30 states fail for 31 and pass for 30. The full
// length is recorded either way.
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
  // Taken before the second walk, which overwrites the first slots and cycle_length.
  const std::vector<std::uint32_t> long_walk = walk_after_start();
  record.mask = 0x7;
  run_sequence(0x7, 0x2);
  // The loop below relies on this length: four states fill slots 2 to 5, so what remains of the
  // 15-state walk starts at slot 6, where k is 4.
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

// A failed search is checked as well: it leaves the last candidate tried and its length in the
// record, not zeros. For 255 at eight stages that candidate has a cycle of 254, one short.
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

// The winner is the first candidate that suffices, not the one with the closest cycle. At five
// stages 0x11 has 21 states and wins for ratio 21; ratio 22 passes it over and takes 0x12 with 31.
INSTANTIATE_TEST_SUITE_P(Ratios, SearchTest,
                         ::testing::Values(search_case{8, 254, true, 0x83, 0x1, 254},
                                           search_case{5, 21, true, 0x11, 0x1, 21},
                                           search_case{5, 22, true, 0x12, 0x2, 31},
                                           search_case{8, 200, true, 0x84, 0x4, 217},
                                           search_case{24, (1u << 24) - 2, true, 0x800003, 0x1, (1u << 24) - 2}));

struct predicted_case {
  std::uint32_t flip_flops, largest;
};

class PredictedSearchTest : public EngineTest, public ::testing::WithParamInterface<predicted_case> {};

// The predicted search must leave in the record exactly what the walked one
// does: the same winner and table, or the same last candidate and length.
TEST_P(PredictedSearchTest, LeavesWhatTheWalkedSearchLeaves) {
  record.flip_flops = GetParam().flip_flops;
  record.largest_ratio = GetParam().largest;
  const bool walked_found = find_taps_walked();
  // Both searches write to the same record, so the walked results must be copied out before
  // find_taps runs.
  const std::uint32_t walked_xors = record.xors, walked_inverts = record.inverts, walked_cycle = record.cycle_length;
  const std::vector<std::uint32_t> walked_states = walk_after_start();
  // The fill value is wider than 24 bits, so it can't be mistaken for a state, and slots left over
  // from the walked search can't make the comparison pass. flip_flops and largest_ratio are kept,
  // because they are the input of the second search.
  record.state_table.fill(0xdeadbeef);
  record.xors = record.inverts = record.cycle_length = record.mask = 0;
  const bool found = find_taps();
  EXPECT_EQ(found, walked_found);
  EXPECT_EQ(record.mask, (1u << GetParam().flip_flops) - 1);
  EXPECT_EQ(record.xors, walked_xors);
  EXPECT_EQ(record.inverts, walked_inverts);
  EXPECT_EQ(record.cycle_length, walked_cycle);
  // The table is compared only for a winner; after a failed search just the candidate and its
  // length have to agree.
  if (found) {
    EXPECT_EQ(record.state_table[1], 0u);
    EXPECT_EQ(walk_after_start(), walked_states);
  }
}

// A largest ratio of 2^n - 1 is the hardest a width can be asked for, and where no candidate
// reaches it, as at eight stages, the failing path is compared too. The added cases include
// smaller ratios, where an earlier candidate with a shorter cycle can win, and the full 24 stages.
std::vector<predicted_case> predicted_cases() {
  std::vector<predicted_case> cases;
  for (std::uint32_t n = 2; n <= 20; ++n) cases.push_back({n, (1u << n) - 1});
  for (const predicted_case c : {predicted_case{5, 21}, predicted_case{5, 22}, predicted_case{8, 200},
                                 predicted_case{8, 254}, predicted_case{12, 4000}, predicted_case{16, 65000},
                                 predicted_case{24, (1u << 24) - 2}, predicted_case{24, 12000000}})
    cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AgainstWalkedSearch, PredictedSearchTest, ::testing::ValuesIn(predicted_cases()));

}  // namespace
}  // namespace tapdiv
