// The testbench's plan, from the design view.
#include "testbench_plan.hpp"

#include <algorithm>
#include <bit>

namespace tapdiv::hdl {

std::size_t testbench_plan::whole_count() const {
  return static_cast<std::size_t>(
      std::count_if(ratios.begin(), ratios.end(), [](const testbench_ratio& r) { return r.whole; }));
}

testbench_plan plan_testbench(const hdl_design& d) {
  const wide::design& design = d.design;
  const std::size_t k = design.ratios.size();
  testbench_plan plan;
  plan.name = d.name + "_tb";
  plan.dut = d.name;
  plan.flip_flops = design.config.flip_flops;
  plan.counting_down = design.mode == counting_mode::down;
  plan.sel_bits = select_width(k);
  plan.index_bits = std::max(plan.sel_bits, 1u);
  plan.spare_sel = k > 1 && k < (std::size_t{1} << plan.sel_bits);
  plan.tied_sel = plan.counting_down && k > 1;
  plan.near_ends = near_ends(design);
  plan.watched_bits = std::max(static_cast<unsigned>(std::bit_width(plan.near_ends.size())), 1u);
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint64_t ratio = design.ratios[i];
    testbench_ratio check{ratio, periods_to_check(ratio), ratio <= whole_period_limit, 0};
    for (std::size_t j = 0; j < plan.near_ends.size(); ++j)
      if (plan.near_ends[j].index == i) check.near_end = j + 1;
    plan.ratios.push_back(check);
  }
  plan.near_end_runs = 3;
  plan.whole = whole_period_limit;
  plan.watch = watch_clocks;
  plan.lead = lead_clocks;
  plan.restless_clocks = k > 1 ? restless_clocks : 0;
  plan.default_seed = 1;
  return plan;
}

}  // namespace tapdiv::hdl
