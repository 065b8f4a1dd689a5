// The testbench's plan, from the design view.
#include "testbench_plan.hpp"

#include <algorithm>
#include <bit>

#include "fraction_form.hpp"

namespace tapdiv::hdl {

std::size_t testbench_plan::whole_count() const {
  return static_cast<std::size_t>(
      std::count_if(ratios.begin(), ratios.end(), [](const testbench_ratio& r) { return r.whole; }));
}

namespace {

// A near-end instance of a fractional design: where its reset lands in a
// run of ratio index, in a period of the given length, and the start state
// that gets there through the hook.
void add_run_start(const hdl_design& d, std::size_t index, run_start at, std::uint64_t length, testbench_plan& plan) {
  const wide::design& design = d.design;
  const wide::configuration& c = design.config;
  // Counting up, in the compact style every period of the ratio ends at
  // its short pattern, a long one starting a step before zero: left clocks
  // before the end is the state whole - left clocks after zero, on the
  // cycle. Reset loads the start of the period XOR the start state: zero
  // or, for a long period, the state before zero. In the fast style every
  // period starts at zero and ends at its own pattern.
  const std::uint64_t whole = d.fractions[index].whole;
  const bool long_period = length > whole;
  const bool from_zero = d.style == hdl_style::fast;
  const std::uint64_t end = from_zero ? length : whole;
  std::uint64_t start = wide::state_after(c, at.left <= end ? end - at.left : c.cycle_length - (at.left - end));
  if (long_period && !from_zero) start ^= wide::state_after(c, c.cycle_length - 1);
  if (design.mode == counting_mode::down) {
    // Reset loads the pattern of the period that starts XOR the start state:
    // the state from which left - 1 clocks reach zero, the state that ticks.
    start = design.patterns[2 * index + (long_period ? 1 : 0)] ^ wide::state_after(c, c.cycle_length - at.left + 1);
  }
  plan.near_ends.push_back({index, start});
  plan.run_starts.push_back(at);
}

// A fractional design's ratios and near-end instances. A ratio too long to
// simulate whole gets one near the end of its run's first period (long for
// a fractional ratio); a fractional one also gets one in the run's period
// Q, the short one after which the periods repeat: near its end, or from
// its start when short. The phase before period Q is Q - 1 - R.
void plan_fractions(const hdl_design& d, testbench_plan& plan) {
  for (std::size_t i = 0; i < d.fractions.size(); ++i) {
    const ratio::value& q = d.fractions[i];
    const std::uint64_t longer = q.long_period();
    testbench_ratio check{longer, periods_to_check(q.whole), longer <= whole_period_limit, 0, q, 0};
    if (!check.whole) {
      add_run_start(d, i, {0, ratio::start_phase(q), lead_clocks}, longer, plan);
      check.near_end = plan.near_ends.size();
    }
    if (q.fractional()) {
      const std::uint64_t left = check.whole ? q.short_period() : lead_clocks;
      add_run_start(d, i, {q.denominator - 1, q.denominator - 1 - q.remainder, left}, q.short_period(), plan);
      check.wrap_end = plan.near_ends.size();
    }
    plan.ratios.push_back(check);
  }
}

}  // namespace

testbench_plan plan_testbench(const hdl_design& d) {
  const wide::design& design = d.design;
  const std::size_t k = d.fractions.empty() ? design.ratios.size() : d.fractions.size();
  testbench_plan plan;
  plan.name = d.name + "_tb";
  plan.dut = d.name;
  plan.flip_flops = design.config.flip_flops;
  plan.counting_down = design.mode == counting_mode::down;
  plan.sel_bits = select_width(k);
  plan.index_bits = std::max(plan.sel_bits, 1u);
  plan.spare_sel = k > 1 && k < (std::size_t{1} << plan.sel_bits);
  plan.tied_sel = plan.counting_down && k > 1;
  plan.fractional = !d.fractions.empty();
  plan.phase_bits = plan.fractional ? phase_width(d.fractions) : 0;
  if (plan.fractional) {
    plan_fractions(d, plan);
  } else {
    plan.near_ends = near_ends(design);
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint64_t ratio = design.ratios[i];
      testbench_ratio check{ratio, periods_to_check(ratio), ratio <= whole_period_limit, 0, {ratio, 0, 1}, 0};
      for (std::size_t j = 0; j < plan.near_ends.size(); ++j)
        if (plan.near_ends[j].index == i) check.near_end = j + 1;
      plan.ratios.push_back(check);
    }
  }
  plan.watched_bits = std::max(static_cast<unsigned>(std::bit_width(plan.near_ends.size())), 1u);
  plan.near_end_runs = 3;
  plan.whole = whole_period_limit;
  plan.watch = watch_clocks;
  plan.lead = lead_clocks;
  plan.restless_clocks = k > 1 ? restless_clocks : 0;
  plan.default_seed = 1;
  return plan;
}

}  // namespace tapdiv::hdl
