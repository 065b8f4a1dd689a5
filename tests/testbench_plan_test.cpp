// Tests of the testbench's plan: what it checks, for each kind of design.
#include "testbench_plan.hpp"

#include <gtest/gtest.h>

#include "hdl_test_designs.hpp"

namespace tapdiv::hdl {
namespace {

using namespace testing;

class TestbenchPlanTest : public ::testing::TestWithParam<wide::design> {};

// Each ratio is followed in the way its length allows: whole, or from its
// start and, through a near-end instance of its own, at its end.
TEST_P(TestbenchPlanTest, EveryRatioIsCheckedWholeOrAtBothEnds) {
  const wide::design& design = GetParam();
  const testbench_plan p = plan_testbench(named(design, "my_div"));
  EXPECT_EQ(p.name, "my_div_tb");
  EXPECT_EQ(p.dut, "my_div");
  ASSERT_EQ(p.ratios.size(), design.ratios.size());
  std::size_t long_ratios = 0;
  for (std::size_t i = 0; i < design.ratios.size(); ++i) {
    const testbench_ratio& r = p.ratios[i];
    EXPECT_EQ(r.ratio, design.ratios[i]);
    EXPECT_GE(r.periods * r.ratio, 256u) << "at least 256 enabled clocks of a short ratio";
    EXPECT_EQ(r.whole, r.ratio <= p.whole);
    if (r.whole) {
      EXPECT_EQ(r.near_end, 0u);
      continue;
    }
    ++long_ratios;
    ASSERT_GE(r.near_end, 1u);
    ASSERT_LE(r.near_end, p.near_ends.size());
    EXPECT_EQ(p.near_ends[r.near_end - 1].index, i);
  }
  EXPECT_EQ(p.near_ends.size(), long_ratios);
  EXPECT_EQ(p.whole_count(), design.ratios.size() - long_ratios);
}

// The model's registers are wide enough for every number they hold, and the
// random runs move sel only where there is one.
TEST_P(TestbenchPlanTest, WidthsHoldEveryIndexAndInstance) {
  const wide::design& design = GetParam();
  const testbench_plan p = plan_testbench(named(design));
  const std::size_t k = design.ratios.size();
  EXPECT_GE(std::uint64_t{1} << p.index_bits, k);
  EXPECT_GT(std::uint64_t{1} << p.watched_bits, p.near_ends.size());
  EXPECT_EQ(p.sel_bits, select_width(k));
  EXPECT_EQ(p.spare_sel, k > 1 && (std::uint64_t{1} << p.sel_bits) > k);
  EXPECT_EQ(p.tied_sel, design.mode == counting_mode::down && k > 1);
  EXPECT_EQ(p.restless_clocks > 0, k > 1);
  EXPECT_EQ(p.flip_flops, design.config.flip_flops);
}

INSTANTIATE_TEST_SUITE_P(Designs, TestbenchPlanTest,
                         ::testing::Values(up_10_5(), up_12_11_10_9(), down_15_10_5(), down_3(), up_255_widened(),
                                           up_64_stages(), down_5000_10_3000(), recovering_up_200_3(),
                                           recovering_down_1000_7()));

}  // namespace
}  // namespace tapdiv::hdl
